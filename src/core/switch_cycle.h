// The one switching cycle of the desk, for the window and korvanctl alike.
//
// The adapter may be switched by more than one program, so a new mask is
// never built from a state remembered from earlier: on one open port the
// cycle reads the line state, lets the caller decide the mask from it,
// writes that mask in one frame and reads the state back. What the adapter
// reports afterwards is the result; what was asked for is not. A port that
// another program holds is waited for by the link's one rule (its busy
// patience); a port that would not open means nothing was sent.
#pragma once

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
    NotSwitchable, // the decision refused; nothing was written
    NoStateAfter,  // the mask went out, but no valid state came back
};

struct SwitchOutcome {
    SwitchFailure failure = SwitchFailure::None;
    std::optional<std::uint8_t> before; // the state the decision was made from
    std::optional<std::uint8_t> after;  // the state reported after the write
    link::PortFailure portFailure;
};

// The mask to write, decided from the state the adapter has just reported;
// nothing to write nothing.
using MaskDecision = std::function<std::optional<std::uint8_t>(std::uint8_t current)>;

// Asks the adapter for its line state over an open link.
[[nodiscard]] std::optional<std::uint8_t> readLineState(link::AdapterLink& link);

// Over an open link whose state was just read as current: decides, writes,
// reads back. Leaves the port open.
[[nodiscard]] SwitchOutcome switchFromState(link::AdapterLink& link, std::uint8_t current, const MaskDecision& decide);

// The whole cycle: open the port without identifying, read the state,
// switch from it, close.
[[nodiscard]] SwitchOutcome runSwitchCycle(link::AdapterLink& link, const std::string& port,
                                           const MaskDecision& decide);

// Open, read the state, close: the cycle without a write. Its failure is
// PortNotOpened or NoStateBefore; the state read is in before.
[[nodiscard]] SwitchOutcome runReadCycle(link::AdapterLink& link, const std::string& port);

} // namespace korvan::core
