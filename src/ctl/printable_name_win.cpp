// A port name as a Windows user reads it: as it is, backslashes, quotes and
// every script included, since no shell there reads names back in $'...'
// form. Only what would break the line or move the cursor is replaced: a
// control character by its code point in angle brackets (<U+000A>), a byte
// that is no UTF-8 by its value (<0xFF>).
#include "ctl/report_format.h"

#include "ctl/utf8_sequence.h"

namespace korvan::ctl {
namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

std::string hexDigitsOf(unsigned value, int digits)
{
    std::string text;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        text += hexDigits[(value >> shift) & 0xF];
    return text;
}

} // namespace

std::string printableName(std::string_view name)
{
    std::string shown;
    shown.reserve(name.size());
    while (!name.empty()) {
        const auto byte = static_cast<unsigned char>(name[0]);
        const std::size_t sequence = byte < 0x80 ? 1 : utf8SequenceLength(name);
        std::size_t taken = sequence == 0 ? 1 : sequence;
        if (sequence == 0) {
            shown += "<0x" + hexDigitsOf(byte, 2) + ">";
        } else if (startsWithControl(name)) {
            const unsigned codePoint = byte < 0x80 ? byte : static_cast<unsigned char>(name[1]);
            shown += "<U+" + hexDigitsOf(codePoint, 4) + ">";
        } else {
            shown += name.substr(0, taken);
        }
        name.remove_prefix(taken);
    }
    return shown;
}

} // namespace korvan::ctl
