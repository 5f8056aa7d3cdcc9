// The one switching cycle of the desk, for every front end alike.
//
// The adapter may be switched by more than one program, so a new mask is
// never built from a state remembered from earlier: on one open port the
// cycle reads the line state, plans the mask from it by the one switching
// rule (line_switch.h), writes that mask in one frame and reads the state
// back. What the adapter
// reports afterwards is the result; what was asked for is not. A port that
// another program holds is waited for by the link's one rule (its busy
// patience); a port that would not open means nothing was sent.
#pragma once

#include "core/identification.h"
#include "core/line_switch.h"
#include "link/adapter_link.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace korvan::core {

// How long an open that finds the port in use is tried again, unless the link is told otherwise.
using link::BusyPortPatience;

enum class SwitchFailure {
    None,
    PortNotOpened, // portFailure says why; nothing was sent
    NoStateBefore, // nothing was written; portFailure says why when the device failed
    Mistaken,      // the request names a bit without a line, or a line both ways; the port was not touched
    NotSwitchable, // the firmware does not switch a line asked for (refused); nothing was written
    NoStateAfter,  // the mask went out, but no valid state came back
};

struct SwitchOutcome {
    SwitchFailure failure = SwitchFailure::None;
    std::optional<std::uint8_t> before; // the state the decision was made from
    std::optional<std::uint8_t> after;  // the state reported after the write; the state read when nothing was named
    std::uint8_t refused = 0;           // NotSwitchable: the lines the firmware does not switch
    link::PortFailure portFailure;
};

// Asks the adapter for its line state over an open link.
[[nodiscard]] std::optional<std::uint8_t> readLineState(link::AdapterLink& link);

// Over an open link whose state was just read as current, on an adapter
// with this firmware word: plans, writes, reads back. Leaves the port open.
[[nodiscard]] SwitchOutcome switchFromState(link::AdapterLink& link, std::uint8_t current, std::uint16_t firmware,
                                            const LineSwitch& request);

// The whole cycle on an adapter identified earlier: open the port without
// identifying, read the state, switch from it, close.
[[nodiscard]] SwitchOutcome runSwitchCycle(link::AdapterLink& link, const std::string& port, std::uint16_t firmware,
                                           const LineSwitch& request);

// What a front end that knows nothing of the adapter yet does: identify it,
// keeping the port of a successful probe open, switch from the line state
// identification read, close. The switch is made only when identification
// gave an adapter with a line state (identified.lineState); outcome says
// how it went then.
struct IdentifiedSwitch {
    Identification identified;
    std::optional<SwitchOutcome> outcome;
};
using IdentifyStep = std::function<Identification(link::AdapterLink&, AfterProbe)>;
[[nodiscard]] IdentifiedSwitch identifyAndSwitch(link::AdapterLink& link, const IdentifyStep& identify,
                                                 const LineSwitch& request);

// Open, read the state, close: the cycle without a write. Its failure is
// PortNotOpened or NoStateBefore; the state read is in before.
[[nodiscard]] SwitchOutcome runReadCycle(link::AdapterLink& link, const std::string& port);

} // namespace korvan::core
