/*
 * Runs a table of strings through printableText and compares each result exactly: control
 * characters come back as escapes, bytes that are not valid UTF-8 as one \x escape each, and
 * printable text unchanged.
 */
#include "framework/PrintableText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace velorun {
namespace {

TEST(PrintableText, EscapesWhatCouldDriveATerminalAndKeepsPrintableUtf8)
{
    struct Case {
        std::string text, printable;
    };
    // Literals such as "\x9b" "2J" are split because a hex escape takes in every hex digit after
    // it, and would swallow the 2.
    const Case cases[] = {
        {"Lava_floor", "Lava_floor"},
        {"", ""},
        {"a\\u001b b", "a\\u001b b"}, // a backslash stays as written
        {"\x1b]0;x\a\x1b[2J", "\\u001b]0;x\\u0007\\u001b[2J"},
        {"one\ntwo\r\tthree\b\f", "one\\ntwo\\r\\tthree\\b\\f"},
        {std::string("nul\0end", 7), "nul\\u0000end"},
        {"del\x7f", "del\\u007f"},
        {"csi\xc2\x9b" "2J nel\xc2\x85", "csi\\u009b2J nel\\u0085"},          // C1 controls in UTF-8
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8f\x81 \xc2\xa0", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8f\x81 \xc2\xa0"},
        {"raw\x9b" "2J", "raw\\x9b2J"},                                      // a C1 byte that is not UTF-8
        {"latin1 caf\xe9!", "latin1 caf\\xe9!"},
        {"cut \xe2\x82", "cut \\xe2\\x82"},                                  // a sequence cut off at the end
        {"overlong \xc0\xaf \xe0\x80\x9b", "overlong \\xc0\\xaf \\xe0\\x80\\x9b"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"beyond \xf4\x90\x80\x80", "beyond \\xf4\\x90\\x80\\x80"},
        {"stray \x80\xbf", "stray \\x80\\xbf"},
        {"\xff\xfe", "\\xff\\xfe"},
    };
    for (const Case& c : cases) {
        const std::string printable = printableText(c.text);
        EXPECT_EQ(printable, c.printable);
        // Where char is signed, UTF-8 bytes from 0x80 up are negative, so ch >= 0 keeps them from
        // counting as controls. C1 controls are left to the exact comparison.
        EXPECT_TRUE(std::none_of(printable.begin(), printable.end(),
                                 [](char ch) { return (ch >= 0 && ch < 0x20) || ch == 0x7f; }))
            << printable;
    }
}

} // namespace
} // namespace velorun
