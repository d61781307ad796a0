/*
 * Walks the text one UTF-8 sequence at a time: the decoder gives a length and code point, and the
 * loop copies the sequence, escapes it or, on length 0, escapes one byte. Each round consumes at
 * least one byte, so the loop ends on any input.
 */
#include "framework/PrintableText.h"

#include <cstdio>

namespace velorun {

namespace {

bool isControl(char32_t code)
{
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// JSON's two-character escapes, or null.
const char* shortEscape(char32_t code)
{
    switch (code) {
    case '\b':
        return "\\b";
    case '\f':
        return "\\f";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    default:
        return nullptr;
    }
}

} // namespace

std::size_t utf8SequenceAt(std::string_view text, std::size_t at, char32_t& code)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Read before the bounds check below, so at must be less than text.size().
    const unsigned char lead = byte(at);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    // The mask drops the lead's length bits: E2 82 AC has mask 0x0F and builds 0x2, 0x82, then
    // 0x20AC.
    char32_t decoded = length == 1 ? lead : char32_t(lead & (0x7F >> length));
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        decoded = decoded << 6 | (byte(at + i) & 0x3F);
    }
    // Indexed by length: C0 AF decodes to 0x2F, under the 0x80 two bytes must reach, so it is
    // refused.
    constexpr char32_t SHORTEST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (decoded < SHORTEST[length] || decoded > 0x10FFFF || (decoded >= 0xD800 && decoded <= 0xDFFF))
        return 0;
    code = decoded;
    return length;
}

std::string printableText(std::string_view text)
{
    std::string printable;
    printable.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = 0;
        const std::size_t length = utf8SequenceAt(text, at, code);
        // Holds six characters and the terminator: control codes end at 0x9F, so four digits
        // suffice.
        char escape[8];
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02x", unsigned(static_cast<unsigned char>(text[at])));
            printable += escape;
            // One byte only, so a valid sequence right after a bad byte is still found.
            ++at;
            continue;
        }
        if (!isControl(code)) {
            printable.append(text, at, length);
        } else if (const char* shortForm = shortEscape(code)) {
            printable += shortForm;
        } else {
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(code));
            printable += escape;
        }
        at += length;
    }
    return printable;
}

} // namespace velorun
