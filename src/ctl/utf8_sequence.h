// Where UTF-8 characters begin and end in text that may hold any byte.
//
// Port names and the system's messages are printed and escaped character by
// character; a byte that starts no valid sequence (an overlong form, a
// surrogate, anything above U+10FFFF, a sequence cut short) is a byte of its
// own to escape, never the start of a character.
#pragma once

#include <cstddef>
#include <string_view>

namespace korvan::ctl {

// Length of the valid UTF-8 sequence of two bytes or more at the start of
// text; 0 when there is none (ASCII included).
std::size_t utf8SequenceLength(std::string_view text);

// Whether the character at the start of text is a control character: C0,
// DEL, or C1 (U+0080 to U+009F).
bool startsWithControl(std::string_view text);

} // namespace korvan::ctl
