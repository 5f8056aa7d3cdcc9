// What korvanctl prints on stdout, as plain text or as JSON.
//
// Every function here turns reported facts into text and does nothing else,
// so the shapes are fixed by these few functions alone. Plain text is one
// "key value" line per fact and one aligned row per line; JSON is a single
// object or array on one line, hex numbers in lower case, an adapter's state
// in the shape the service also answers with (report/adapter_json.h, which
// also holds the rule for bytes that are not UTF-8). In text, a name that
// holds anything a terminal would act on is escaped, so one name is always
// one line.
#pragma once

#include "core/line_names.h"
#include "discovery/discovery.h"
#include "report/adapter_json.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvan::ctl {

using report::AdapterState;

// What identifying a candidate gave: its firmware word, or why not.
struct ProbeOutcome {
    std::optional<std::uint16_t> firmware;
    std::string error;
};

struct ListedCandidate {
    discovery::Candidate candidate;
    std::optional<ProbeOutcome> probe; // only when probing was asked for
};

// Each ends with a newline.
std::string formatState(const AdapterState& state, bool json);
std::string formatCandidates(std::span<const ListedCandidate> candidates, bool json);

// A firmware word as printed everywhere: 0x and four lower-case hex digits.
std::string firmwareWord(std::uint16_t firmware);
// A mask as printed everywhere: 0x and two lower-case hex digits.
std::string maskByte(std::uint8_t mask);

using core::namesOfBits;

// A cell of a text column: the text and at least one space, width wide.
std::string padded(std::string_view text, std::size_t width);

// A port name, or a message holding one, for a line of text, so that one
// name is always one line; one file per system. POSIX: unchanged when it
// holds only printable characters other than ' and \; else quoted as $'...'
// as a shell reads it back, where ' and \ are escaped, control characters
// (C1 included) and bytes outside valid UTF-8 are \a \b \t \n \v \f \r or
// three octal digits, and all else stays as it is. Windows: unchanged but for
// control characters, shown as <U+000A>, and bytes outside valid UTF-8, shown
// as <0xFF>. Every stderr line and every text line that names a port goes
// through here.
std::string printableName(std::string_view name);

} // namespace korvan::ctl
