// A port name as a POSIX shell user reads it: quoted as $'...' the moment it
// holds anything a terminal would act on, so that it can be pasted back.
#include "ctl/report_format.h"

#include "ctl/utf8_sequence.h"

namespace korvan::ctl {
namespace {

// Length of the printable character at the start of text: 1 for printable
// ASCII other than ' and \, the sequence's length for valid UTF-8 outside
// the C1 controls, 0 for anything to be escaped.
std::size_t printableLength(std::string_view text)
{
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte < 0x80)
        return byte >= 0x20 && byte < 0x7F && byte != '\'' && byte != '\\' ? 1 : 0;
    const std::size_t length = utf8SequenceLength(text);
    const bool c1Control = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0;
    return c1Control ? 0 : length;
}

} // namespace

std::string printableName(std::string_view name)
{
    bool plain = true;
    for (std::string_view rest = name; plain && !rest.empty();) {
        const std::size_t length = printableLength(rest);
        plain = length != 0;
        rest.remove_prefix(length);
    }
    if (plain)
        return std::string(name);

    static constexpr std::string_view named = "\a\b\t\n\v\f\r";
    std::string quoted = "$'";
    while (!name.empty()) {
        const auto byte = static_cast<unsigned char>(name[0]);
        std::size_t taken = printableLength(name);
        if (taken != 0) {
            quoted += name.substr(0, taken);
        } else if (byte == '\'' || byte == '\\') {
            quoted += { '\\', name[0] };
            taken = 1;
        } else if (const auto at = named.find(name[0]); at != std::string_view::npos) {
            quoted += { '\\', "abtnvfr"[at] };
            taken = 1;
        } else {
            quoted += { '\\', char('0' + (byte >> 6)), char('0' + ((byte >> 3) & 7)), char('0' + (byte & 7)) };
            taken = 1;
        }
        name.remove_prefix(taken);
    }
    return quoted + "'";
}

} // namespace korvan::ctl
