// What start-up and korvanctl make of an identification.
#include "link/port_access_hint.h"
#include "core/startup_decision.h"

#include <gtest/gtest.h>

namespace korvan::core {
namespace {

using link::ResultCode;
using namespace std::chrono_literals;

// Covers both sides of windowOpens: an adapter that answered opens the window, and each failing
// result keeps it shut with a message of its own.
TEST(StartupOutcome, OneMessagePerFailureAndACaptionOnSuccess)
{
    // The braces fill result, port, firmware, lineState and failure in that order. A lineState of
    // 0x00 is a state that was read, with no bit set, and differs from std::nullopt, where none
    // was read.
    const StartupOutcome ok = startupOutcome({ ResultCode::LinkOk, "/dev/ttyUSB0", 0x1ABC, 0x00, {} });
    EXPECT_TRUE(ok.windowOpens);
    EXPECT_EQ(ok.caption, "KORVAN v1.9 SWITCHDESK");
    // A status read that went unanswered still opens the window, blank.
    EXPECT_TRUE(startupOutcome({ ResultCode::LinkOk, "COM12", 0x2000, std::nullopt, {} }).windowOpens);

    // Each of these is tried with COM12 as its port, yet only the LinkNoAnswer message names it.
    const std::pair<ResultCode, std::string> failures[] {
        { ResultCode::LinkPortError, "COM PORT OPEN ERROR!" },
        { ResultCode::LinkNoAnswer, "KORVAN NOT FOUND ON COM12!" },
        { ResultCode::AdapterNotFound, "KORVAN NOT FOUND!" },
    };
    for (const auto& [result, message] : failures) {
        const StartupOutcome failed = startupOutcome({ result, "COM12", 0, std::nullopt, {} });
        EXPECT_FALSE(failed.windowOpens);
        EXPECT_EQ(failed.message, message);
        // Here it is enough that details exist; their exact words are compared in the next test.
        EXPECT_FALSE(failed.details.empty());
    }
}

// Compares whole texts, since the details are put together from parts: an opening chosen by result
// and error, the port, the system's words and, if there was one, the wait.
TEST(StartupOutcome, DetailsSayWhyInTheSystemsWords)
{
    struct Case {
        Identification identification;
        std::string details;
    };
    // The first row shows all the parts: InUse picks the opening, the port and "Device or resource
    // busy" follow, and 300ms becomes "still after waiting 300 ms". A row without a wait has no
    // such ending, and an empty port leaves out the name and its colon.
    const Case cases[] {
        { { ResultCode::LinkPortError,
            "/dev/ttyUSB0",
            0,
            {},
            { link::PortError::InUse, "Device or resource busy", 16, 300ms } },
          "The port is in use by another program: /dev/ttyUSB0: Device or resource busy, still after waiting 300 "
          "ms." },
        { { ResultCode::LinkPortError,
            "",
            0,
            {},
            { link::PortError::NotFound, "the system names no port for the adapter" } },
          "Cannot open the port: the system names no port for the adapter." },
        { { ResultCode::LinkNoAnswer, "COM5", 0, {}, {} }, "No answer from an adapter on COM5." },
        // A hang-up after the open is the adapter gone, never a port that would not open.
        { { ResultCode::LinkNoAnswer,
            "/dev/ttyUSB0",
            0,
            {},
            { link::PortError::Disconnected, "Input/output error", 5 } },
          "The adapter on /dev/ttyUSB0 is gone or not answering: /dev/ttyUSB0: Input/output error." },
        { { ResultCode::AdapterNotFound, "", 0, {}, {} },
          "No adapter found among the devices of this system; looked for a bridge adapter (VID_0403+PID_6001) and a "
          "hub adapter (VID_1A86 with PID_55D3 and PID_55D2)." },
    };
    for (const Case& c : cases)
        EXPECT_EQ(startupOutcome(c.identification).details, c.details);
}

// A permission failure is the case where details carry more than the reason: the access hint
// follows after a blank line.
TEST(StartupOutcome, APortRefusedForPermissionsAddsTheFixOfThisSystem)
{
    const Identification refused {
        ResultCode::LinkPortError, "/dev/ttyUSB0", 0, {}, { link::PortError::PermissionDenied, "Permission denied", 13 }
    };
    const StartupOutcome failed = startupOutcome(refused);
    EXPECT_EQ(failed.message, "COM PORT OPEN ERROR!");
    // The hint is taken from portAccessHint rather than written out, because its text depends on
    // the system the test runs on.
    EXPECT_EQ(failed.details,
              "Cannot open the port: /dev/ttyUSB0: Permission denied.\n\n"
                  + link::portAccessHint("/dev/ttyUSB0", "/dev/ttyUSB0"));
    // failureAdvice gives the hint alone, the same text that closes the details.
    EXPECT_EQ(failureAdvice(refused), link::portAccessHint("/dev/ttyUSB0", "/dev/ttyUSB0"));
}

// Windows words a port held by another program as "access denied"; the
// step must point at that program, not at rights.
TEST(StartupOutcome, APortInUseNamesTheOtherProgramAsTheFix)
{
    // The system's words and the code 5 both speak of denied access; the InUse value is what has
    // to decide the message, the step and the advice.
    const Identification held { ResultCode::LinkPortError,
                                "COM5",
                                0,
                                {},
                                { link::PortError::InUse, "in use; Windows said: Access is denied (error 5)", 5 } };
    const StartupOutcome failed = startupOutcome(held);
    EXPECT_EQ(failed.message, "COM PORT OPEN ERROR!");
    EXPECT_EQ(failed.nextStep, "COM5 is held by another program: close it, then try again.");
    EXPECT_EQ(failed.details,
              "The port is in use by another program: COM5: in use; Windows said: Access is denied (error 5).");
    // The advice is the same sentence as nextStep but ends with a newline, which a caller that
    // prints it must allow for.
    EXPECT_EQ(failureAdvice(held), "COM5 is held by another program: close it, then try again.\n");
}

// The system's words may end the sentence themselves: one full stop, not two.
TEST(StartupOutcome, DetailsEndWithOneFullStop)
{
    // The words already end in a full stop, unlike those in the other tests, where the details add
    // one.
    const Identification missing {
        ResultCode::LinkPortError, "COM77", 0, {}, { link::PortError::Other, "the system said so." }
    };
    EXPECT_EQ(startupOutcome(missing).details, "Cannot open the port: COM77: the system said so.");
}

// The reason is a fragment without capital or full stop, fit to be placed inside a longer message.
// It is empty only for the row that has a line state; LinkOk alone is not enough.
TEST(FailureReason, NoneForAnAdapterWithALineState)
{
    EXPECT_EQ(failureReason({ ResultCode::LinkOk, "COM5", 0x2000, 0x01, {} }), "");
    EXPECT_EQ(failureReason({ ResultCode::LinkOk, "COM5", 0x2000, std::nullopt, {} }),
              "the adapter on COM5 reported no line state");
}

// A selector that named no single adapter: the desk's message, the reason why.
TEST(StartupOutcome, ASelectorThatChoseNoAdapterSaysWhy)
{
    // Nothing but notChosen is set, so the message and the details both have to come from a
    // selector that failed before any port was tried.
    Identification unchosen;
    unchosen.notChosen = "serial:A1 matches 2 adapters: /dev/ttyUSB0 /dev/ttyUSB1";
    const StartupOutcome failed = startupOutcome(unchosen);
    EXPECT_EQ(failed.message, "KORVAN NOT FOUND!");
    // The reason becomes a sentence: its first letter is raised, "serial" to "Serial", and a full
    // stop is added. The selector as typed is therefore kept in notChosen, not in the details.
    EXPECT_EQ(failed.details, "Serial:A1 matches 2 adapters: /dev/ttyUSB0 /dev/ttyUSB1.");
}

// A front end names the port its own way (escaped, shortened); every text,
// the system's words and the advice included, then carries that name and
// never the port as the system spells it.
TEST(StartupOutcome, EveryTextNamesThePortAsTheFrontEndShowsIt)
{
    // The name carries a terminal escape sequence, the kind of text a front end has to replace
    // before showing it.
    const std::string port = "/dev/ttyUSB0\x1b[2J";
    const link::PortFailure busy { link::PortError::InUse, "Device or resource busy", 16, 300ms, "process 7 (x)" };
    // These take different paths to a text: busy with a wait and a holder, denied with its hint,
    // missing, gone after opening, silent, and answering without a line state.
    const Identification cases[] {
        { ResultCode::LinkPortError, port, 0, {}, busy },
        { ResultCode::LinkPortError, port, 0, {}, { link::PortError::PermissionDenied, "Permission denied", 13 } },
        { ResultCode::LinkPortError, port, 0, {}, { link::PortError::NotFound, "No such file or directory", 2 } },
        { ResultCode::LinkNoAnswer, port, 0, {}, { link::PortError::Disconnected, "Input/output error", 5 } },
        { ResultCode::LinkNoAnswer, port, 0, {}, {} },
        { ResultCode::LinkOk, port, 0x2000, std::nullopt, {} },
    };
    for (const Identification& identification : cases) {
        const StartupOutcome failed = startupOutcome(identification, "SHOWN");
        // The five texts are joined so that one search covers them all: a raw port name left in
        // any of them fails the test, while "SHOWN" has to turn up at least once.
        const std::string everything = failed.message + failed.nextStep + failed.details
            + failureReason(identification, "SHOWN") + failureAdvice(identification, "SHOWN");
        EXPECT_EQ(everything.find("ttyUSB0"), std::string::npos) << everything;
        EXPECT_NE(everything.find("SHOWN"), std::string::npos) << everything;
    }
    // Fixes the order of the parts: shown name, system's words, wait, then the holder after a
    // semicolon.
    EXPECT_EQ(portFailureWords(busy, "SHOWN"),
              "SHOWN: Device or resource busy, still after waiting 300 ms; held by process 7 (x)");
}

// Front ends answer by group: a selector that matched no adapter is "not
// found" like a search that found none, one that matched several is not.
TEST(FailureGroup, EachFailureFallsInTheGroupItsAnswerNeeds)
{
    Identification none;
    none.notChosen = "no adapter matches serial:A9";
    // Starts as a copy of none, then gets its own text and a count of two matches, which moves it
    // from NotFound to NotChosen.
    Identification several = none;
    several.notChosen = "serial:A1 matches 2 adapters";
    several.matches = 2;
    // The Port and Silent rows share the same PortError::Other, so the result code is what
    // separates them. LinkOk without a line state joins LinkNoAnswer in Silent.
    const std::pair<Identification, std::optional<FailureGroup>> cases[] {
        { { ResultCode::LinkOk, "COM5", 0x2000, 0x01, {} }, std::nullopt },
        { { ResultCode::AdapterNotFound, "", 0, {}, {} }, FailureGroup::NotFound },
        { none, FailureGroup::NotFound },
        { several, FailureGroup::NotChosen },
        { { ResultCode::LinkPortError, "COM5", 0, {}, { link::PortError::Other, "gone" } }, FailureGroup::Port },
        { { ResultCode::LinkNoAnswer, "COM5", 0, {}, { link::PortError::Other, "gone" } }, FailureGroup::Silent },
        { { ResultCode::LinkOk, "COM5", 0x2000, std::nullopt, {} }, FailureGroup::Silent },
    };
    for (const auto& [identification, group] : cases)
        EXPECT_EQ(failureGroup(identification), group) << failureReason(identification);
}

} // namespace
} // namespace korvan::core
