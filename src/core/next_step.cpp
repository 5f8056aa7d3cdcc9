/*
 * Finds the sentence for a failure kind in one constant table and puts the port's name into it. An
 * identification is first reduced to a kind by failureKind; when that gives none, the answer is an
 * empty string. The overloads lead down to the one that takes a kind, which alone reads the table.
 * Nothing is kept between calls.
 */
#include "core/next_step.h"

#include <array>
#include <stdexcept>
#include <string_view>

namespace korvan::core {
namespace {

// A row is found by its kind and not by its position, so rows may stand in any order. The views
// point at string literals, which live as long as the program. If the array's size were raised
// without adding a row, the extra element would be value-initialised, with empty sentences.
struct Step {
    FailureKind kind;
    // Both sentences are needed even where they agree, because the lookup does not fall back from
    // one system's words to the other's.
    std::string_view windows;
    std::string_view otherSystems;
};

// {port} stands for the port's name.
constexpr std::array<Step, 11> Steps { {
    { FailureKind::AdapterNotFound,
      "Plug the adapter in, then look for it in Device Manager under Ports (COM & LPT): not listed there, install "
      "its driver (see Drivers in README.txt); listed, start with --port and its port, e.g. --port COM5.",
      "Plug the adapter in, then see whether korvanctl list shows it: listed under another device, start with "
      "--port and that device, e.g. --port /dev/ttyUSB0." },
    { FailureKind::AdapterNotChosen,
      "Run korvanctl list to see each adapter's serial and usb place, then name one with --adapter.",
      "Run korvanctl list to see each adapter's serial and usb place, then name one with --adapter." },
    { FailureKind::NoPortName,
      "Windows gives the adapter no COM port: install its driver again (see Drivers in README.txt), then unplug "
      "the adapter and plug it in again.",
      "The system gives the adapter no serial device: unplug it and plug it in again." },
    { FailureKind::PortMissing,
      "{port} does not exist on this computer, or its adapter is unplugged: plug the adapter in, or look up its "
      "port in Device Manager under Ports (COM & LPT).",
      "{port} does not exist on this computer, or its adapter is unplugged: plug the adapter in, or look up its "
      "device with korvanctl list." },
    { FailureKind::PortInUse, "{port} is held by another program: close it, then try again.",
      "{port} is held by another program: close it, then try again." },
    { FailureKind::PortDenied, "Access to {port} is denied: close the program that holds it, then try again.",
      "Access to {port} is denied to this user: get access as below, then try again." },
    { FailureKind::PortUnusable,
      "{port} is not a port the adapter answers on: start with --port and the adapter's COM port.",
      "{port} is not a port the adapter answers on: start with --port and the adapter's device." },
    { FailureKind::PortFailed, "Unplug the adapter, plug it in again, then try again.",
      "Unplug the adapter, plug it in again, then try again." },
    { FailureKind::DeviceFailed, "Unplug the adapter, plug it in again, then try again.",
      "Unplug the adapter, plug it in again, then try again." },
    { FailureKind::AdapterSilent,
      "{port} does not answer as an adapter: unplug the adapter, plug it in again and try again; if {port} is "
      "another device, start with --port and the adapter's COM port.",
      "{port} does not answer as an adapter: unplug the adapter, plug it in again and try again; if {port} is "
      "another device, start with --port and the adapter's device." },
    { FailureKind::NoLineState, "Try again; if the adapter still gives no line state, unplug it and plug it in again.",
      "Try again; if the adapter still gives no line state, unplug it and plug it in again." },
} };

// Works on a copy, since the table is constant, and replaces every mark, since a sentence may name
// the port twice. A sentence without a mark comes back unchanged.
std::string withPort(std::string_view words, std::string_view port)
{
    std::string text(words);
    constexpr std::string_view Mark = "{port}";
    // The search resumes behind the inserted name, so a name that itself held the mark could not
    // make the loop run forever. With COM5, a mark at position 0 becomes four characters and the
    // next search starts at 4.
    for (std::size_t at = text.find(Mark); at != std::string::npos; at = text.find(Mark, at + port.size()))
        text.replace(at, Mark.size(), port);
    return text;
}

} // namespace

std::string nextStep(FailureKind kind, std::string_view port, WordsFor system)
{
    for (const Step& step : Steps) {
        if (step.kind == kind)
            return withPort(system == WordsFor::Windows ? step.windows : step.otherSystems, port);
    }
    // Reached only by a kind that has no row. A new FailureKind therefore needs its row in the
    // table, as nothing here makes the compiler notice a missing one.
    throw std::logic_error("no next step for a failure kind");
}

std::string nextStep(const Identification& identification, std::string_view shownPort, WordsFor system)
{
    const std::optional<FailureKind> kind = failureKind(identification);
    return kind ? nextStep(*kind, shownPort, system) : std::string();
}

// For callers that show the port under the name it was probed by; a caller with another name to
// show uses the overload above.
std::string nextStep(const Identification& identification, WordsFor system)
{
    return nextStep(identification, identification.port, system);
}

} // namespace korvan::core
