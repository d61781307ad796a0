#pragma once
// The one way text that came from a file reaches a terminal or a log: a
// level's object, material and texture names, a run's or a course list's
// names, and the messages that quote them. A level is shared between
// players, and a name holding "\e]0;...\a\e[2J" would retitle and clear the
// terminal of whoever reads the game's output; a line break in one would
// forge a line of its own.
//
//     std::cerr << "Could not find texture file: " << printableText(name) << '\n';
//
// Valid UTF-8 that is not a control character is kept as it is. Control
// characters (C0, DEL and the C1 range U+0080 to U+009F) are written as JSON
// writes them ("\n", "\t", "\u001b", "\u009b"), and each byte that is not
// part of a valid UTF-8 sequence as "\xff", so a line stays one line and
// cannot drive the terminal. A backslash is kept: the result is for reading,
// not for undoing (velorun-lint's --json gives the exact bytes).
#include <cstddef>
#include <string>
#include <string_view>

namespace velorun {

std::string printableText(std::string_view text);

// The length of the UTF-8 sequence at text[at], with its code point in code;
// 0 when the bytes there are not one (a stray continuation byte, an overlong
// or cut-off sequence, a surrogate, beyond U+10FFFF).
std::size_t utf8SequenceAt(std::string_view text, std::size_t at, char32_t& code);

} // namespace velorun
