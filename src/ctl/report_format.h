// What korvanctl prints on stdout, as plain text or as JSON.
//
// Every function here turns reported facts into text and does nothing else,
// so the shapes are fixed by these few functions alone. Plain text is one
// "key value" line per fact and one aligned row per line; JSON is a single
// object or array on one line, hex numbers in lower case, with every string
// escaped so that any byte a port name may hold still gives valid JSON. In
// text, a name that holds anything a terminal would act on is escaped, so
// one name is always one line.
#pragma once

#include "discovery/discovery.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvan::ctl {

// The line state the adapter reported last, and who reported it.
struct AdapterState {
    std::string port;
    std::uint16_t firmware = 0;
    std::uint8_t mask = 0;
};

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

// The names of the lines among bits, then "bit N" for any bit without a line,
// separated by ", ".
std::string namesOfBits(std::uint8_t bits);

// A JSON string literal, quotes included. Printable ASCII and valid UTF-8
// pass unchanged, '"' and '\' as \" and \\; control characters, DEL and
// every byte outside valid UTF-8 become \u00XX escapes (the latter read as
// Latin-1, so no byte is lost).
std::string jsonString(std::string_view text);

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
