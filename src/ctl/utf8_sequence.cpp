/*
 * Recognises one UTF-8 character at a time: the lead byte fixes the length and the range of the
 * second byte, then the remaining bytes are tested. Both functions read the first byte unchecked,
 * so text must not be empty.
 */
#include "ctl/utf8_sequence.h"

namespace korvan::ctl {

std::size_t utf8SequenceLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    }
    // The size test comes before byte(1), so a sequence cut short is not read past its end.
    if (length == 0 || text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

bool startsWithControl(std::string_view text)
{
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte < 0x20 || byte == 0x7F)
        return true;
    // C2 85 (U+0085) is a control character, C2 A0 (U+00A0) is not.
    return byte == 0xC2 && utf8SequenceLength(text) == 2 && static_cast<unsigned char>(text[1]) < 0xA0;
}

} // namespace korvan::ctl
