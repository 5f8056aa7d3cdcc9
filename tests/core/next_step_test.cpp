// The next step after each failure to reach the adapter: sorted by what the
// system said, worded for the technician of each system.
#include "core/next_step.h"
#include "core/startup_decision.h"

#include <gtest/gtest.h>

namespace korvan::core {
namespace {

using link::PortError;
using link::ResultCode;

// Builds an Identification by hand with just the result, port and failure filled in; firmware,
// lineState and notChosen keep their defaults, so a test that needs them sets them on the returned
// copy.
Identification failed(ResultCode result, const std::string& port, PortError error = PortError::None)
{
    Identification identification;
    identification.result = result;
    identification.port = port;
    // The system's text is empty exactly when the error is None; otherwise it starts with the
    // port, as in "COM5: the system's words".
    identification.failure = { error, error == PortError::None ? "" : port + ": the system's words" };
    return identification;
}

// Runs each row through failureKind once and through nextStep twice, once per set of words, so a
// kind and both of its texts are checked from the same Identification.
TEST(NextStep, EachFailureHasItsKindAndWordsOnEachSystem)
{
    // Only notChosen is filled in: AdapterNotChosen has to be found without a port or a system
    // error to go by.
    Identification unchosen;
    unchosen.notChosen = "no adapter matches serial:A9";
    // LinkOk with firmware but no lineState still counts as a failure, of kind NoLineState.
    Identification stateless = failed(ResultCode::LinkOk, "COM5");
    stateless.firmware = 0x2000;
    // The two strings are beginnings, so a row may give a whole sentence or just its first words,
    // such as "Unplug".
    struct Case {
        Identification identification;
        FailureKind kind;
        std::string windows;      // what the Windows words begin with
        std::string otherSystems; // and the others'
    };
    // The same PortError can lead to different kinds. NotFound gives NoPortName when the port is
    // empty, PortMissing when it is COM77, and DeviceFailed when the result is LinkNoAnswer
    // instead of LinkPortError.
    const Case cases[] {
        { failed(ResultCode::AdapterNotFound, ""), FailureKind::AdapterNotFound,
          "Plug the adapter in, then look for it in Device Manager under Ports (COM & LPT): not listed there, "
          "install its driver (see Drivers in README.txt); listed, start with --port and its port, e.g. --port COM5.",
          "Plug the adapter in, then see whether korvanctl list shows it" },
        { unchosen, FailureKind::AdapterNotChosen, "Run korvanctl list", "Run korvanctl list" },
        { failed(ResultCode::LinkPortError, "", PortError::NotFound), FailureKind::NoPortName,
          "Windows gives the adapter no COM port: install its driver again", "The system gives the adapter no" },
        { failed(ResultCode::LinkPortError, "COM77", PortError::NotFound), FailureKind::PortMissing,
          "COM77 does not exist on this computer, or its adapter is unplugged: plug the adapter in, or look up its "
          "port in Device Manager under Ports (COM & LPT).",
          "COM77 does not exist on this computer, or its adapter is unplugged: plug the adapter in, or look up its "
          "device with korvanctl list." },
        { failed(ResultCode::LinkPortError, "COM5", PortError::InUse), FailureKind::PortInUse,
          "COM5 is held by another program: close it, then try again.",
          "COM5 is held by another program: close it, then try again." },
        { failed(ResultCode::LinkPortError, "COM5", PortError::PermissionDenied), FailureKind::PortDenied,
          "Access to COM5 is denied", "Access to COM5 is denied to this user" },
        { failed(ResultCode::LinkPortError, "COM5", PortError::Unsupported), FailureKind::PortUnusable,
          "COM5 is not a port the adapter answers on", "COM5 is not a port the adapter answers on" },
        { failed(ResultCode::LinkPortError, "COM5", PortError::Refused), FailureKind::PortUnusable, "COM5 is not",
          "COM5 is not" },
        { failed(ResultCode::LinkPortError, "COM5", PortError::Other), FailureKind::PortFailed,
          "Unplug the adapter, plug it in again", "Unplug the adapter, plug it in again" },
        // Opened, then gone: the device's failure, whatever the system calls it.
        { failed(ResultCode::LinkNoAnswer, "COM5", PortError::NotFound), FailureKind::DeviceFailed, "Unplug",
          "Unplug" },
        { failed(ResultCode::LinkNoAnswer, "COM5"), FailureKind::AdapterSilent,
          "COM5 does not answer as an adapter: unplug the adapter, plug it in again and try again; if COM5 is "
          "another device, start with --port and the adapter's COM port.",
          "COM5 does not answer as an adapter" },
        { stateless, FailureKind::NoLineState, "Try again", "Try again" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows);
        EXPECT_EQ(failureKind(c.identification), c.kind);
        const std::string windows = nextStep(c.identification, WordsFor::Windows);
        const std::string others = nextStep(c.identification, WordsFor::OtherSystems);
        // With a start position of 0, rfind can match only at the very beginning, so a result of 0
        // means "begins with" and a mismatch gives npos. The row's "COM5 is not" thus accepts
        // "COM5 is not a port the adapter answers on".
        EXPECT_EQ(windows.rfind(c.windows, 0), 0u) << windows;
        EXPECT_EQ(others.rfind(c.otherSystems, 0), 0u) << others;
        // The beginnings above leave the rest of a text unchecked, so these rules cover the whole
        // of it: one line, closed by a full stop.
        for (const std::string& words : { windows, others }) {
            EXPECT_EQ(words.back(), '.') << words;
            EXPECT_EQ(words.find('\n'), std::string::npos) << words;
            // These pairs show up where sentence parts are joined badly, for instance around an
            // empty port name; "{port}" would be a placeholder left unfilled.
            for (const char* doubled : { "..", ". .", ".;", ";.", ",.", " .", "{port}" })
                EXPECT_EQ(words.find(doubled), std::string::npos) << doubled << " in " << words;
        }
    }
}

// The counterpart of the stateless row above: LinkOk again, but with a line state, which leaves no
// failure kind and an empty step.
TEST(NextStep, NoneForAnAdapterWithALineState)
{
    Identification found = failed(ResultCode::LinkOk, "COM5");
    found.lineState = 0x01;
    EXPECT_EQ(failureKind(found), std::nullopt);
    EXPECT_EQ(nextStep(found), "");
}

// The start-up message carries the step on its own, and the details do not
// repeat it; only access refused to this user adds how to get it.
TEST(NextStep, StartUpGivesTheStepBesideTheDetails)
{
    const StartupOutcome held = startupOutcome(failed(ResultCode::LinkPortError, "COM5", PortError::InUse));
    // The expected step comes from the nextStep overload that takes a kind and a port, not from a
    // literal, so no system's wording is fixed here.
    EXPECT_EQ(held.nextStep, nextStep(FailureKind::PortInUse, "COM5"));
    // "close it" belongs to the PortInUse step, so finding it in the details would mean the step
    // is said twice.
    EXPECT_EQ(held.details.find("close it"), std::string::npos) << held.details;

    const StartupOutcome absent = startupOutcome(failed(ResultCode::AdapterNotFound, ""));
    EXPECT_EQ(absent.nextStep, nextStep(FailureKind::AdapterNotFound, ""));
}

} // namespace
} // namespace korvan::core
