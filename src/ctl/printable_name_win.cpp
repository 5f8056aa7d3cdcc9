// A port name as a Windows user reads it: as it is, backslashes, quotes and
// every script included, since no shell there reads names back in $'...'
// form. Only what would break the line or move the cursor is replaced: a
// control character by its code point in angle brackets (<U+000A>), a byte
// that is no UTF-8 by its value (<0xFF>).
#include "ctl/report_format.h"

#include "core/number_word.h"
#include "ctl/utf8_sequence.h"

namespace korvan::ctl {

std::string printableName(std::string_view name)
{
    std::string shown;
    shown.reserve(name.size());
    while (!name.empty()) {
        const auto byte = static_cast<unsigned char>(name[0]);
        const std::size_t sequence = byte < 0x80 ? 1 : utf8SequenceLength(name);
        std::size_t taken = sequence == 0 ? 1 : sequence;
        if (sequence == 0) {
            shown += "<0x" + core::hexDigits(byte, 2, core::HexCase::Upper) + ">";
        } else if (startsWithControl(name)) {
            const unsigned codePoint = byte < 0x80 ? byte : static_cast<unsigned char>(name[1]);
            shown += "<U+" + core::hexDigits(codePoint, 4, core::HexCase::Upper) + ">";
        } else {
            shown += name.substr(0, taken);
        }
        name.remove_prefix(taken);
    }
    return shown;
}

} // namespace korvan::ctl
