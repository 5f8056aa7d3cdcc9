// The start-up failure box: the message, the next step, then the details,
// numbers kept on one line with their words, and a port name too long for a
// box shown by its two ends wherever the text names it.
#include "panel/win32/startup_message.h"

#include "text/wide_text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <utility>

namespace korvan::panel::win32 {
namespace {

core::StartupOutcome failure(std::string message, std::string nextStep, std::string details)
{
    core::StartupOutcome outcome;
    outcome.message = std::move(message);
    outcome.nextStep = std::move(nextStep);
    outcome.details = std::move(details);
    return outcome;
}

core::StartupOutcome failureOn(const std::string& port)
{
    return failure("KORVAN NOT FOUND ON " + port + "!", "Nothing answers on " + port + ".",
                   "No answer from an adapter on " + port + ".");
}

std::size_t longestLine(const std::wstring& text)
{
    std::size_t longest = 0;
    for (std::size_t begin = 0; begin <= text.size();) {
        const std::size_t end = std::min(text.find(L'\n', begin), text.size());
        longest = std::max(longest, end - begin);
        begin = end + 1;
    }
    return longest;
}

TEST(StartupFailureText, AShortPortNameIsShownWhole)
{
    for (const std::string& port :
         { std::string("COM5"), std::string(MaxShownPortCharacters, 'x'), std::string("COM\xc3\x84") }) {
        EXPECT_EQ(startupFailureText(failureOn(port), port),
                  text::wideText("KORVAN NOT FOUND ON " + port + "!\nNothing answers on " + port
                                 + ".\n\nNo answer from an adapter on " + port + "."));
    }
}

TEST(StartupFailureText, ALongPortNameIsShortenedInEveryMentionAndKeepsItsEnds)
{
    const std::string port = "\\\\.\\" + std::string(5000, 'A') + "COM5";
    const std::wstring text = startupFailureText(failureOn(port), port);
    const std::wstring shown = text.substr(20, text.find(L'!') - 20);
    EXPECT_EQ(shown.size(), MaxShownPortCharacters);
    EXPECT_EQ(shown.substr(0, 6), L"\\\\.\\AA");
    EXPECT_EQ(shown.substr(shown.size() - 4), L"COM5");
    EXPECT_NE(shown.find(L'\u2026'), std::wstring::npos);
    EXPECT_EQ(text,
              L"KORVAN NOT FOUND ON " + shown + L"!\nNothing answers on " + shown
                  + L".\n\nNo answer from an adapter on " + shown + L".");
    EXPECT_LT(longestLine(text), 100u);
}

// The box wraps at spaces; one beside a number becomes a no-break space, so
// "(error 2)" never ends a line with "(error". The message and the port's
// name stay as they are.
TEST(StartupFailureText, ANumberStaysWithItsWord)
{
    const core::StartupOutcome missing = failure("COM PORT OPEN ERROR!", "COM77 does not exist on this computer.",
                                                 "Cannot open the port: COM77: File not found (error 2).");
    EXPECT_EQ(startupFailureText(missing, "COM77"),
              L"COM PORT OPEN ERROR!\nCOM77\u00A0does not exist on this computer.\n\nCannot open the port: COM77: "
              L"File not found (error\u00A02).");
    const core::StartupOutcome silent = failure("KORVAN NOT FOUND ON COM 5!", "", "Waited 300 ms.");
    EXPECT_EQ(startupFailureText(silent, "COM 5"), L"KORVAN NOT FOUND ON COM 5!\nWaited\u00A0300\u00A0ms.");
}

// A character outside the Basic Multilingual Plane is two UTF-16 units; the
// cut goes around it, never through it.
TEST(StartupFailureText, TheCutNeverSplitsACharacter)
{
    std::string port;
    for (int i = 0; i < 200; ++i)
        port += "\xf0\x9f\x94\x8c"; // U+1F50C, a surrogate pair in UTF-16
    const std::wstring text = startupFailureText(failureOn(port), port);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IS_HIGH_SURROGATE(text[i])) {
            EXPECT_TRUE(i + 1 < text.size() && IS_LOW_SURROGATE(text[i + 1])) << i;
        }
        if (IS_LOW_SURROGATE(text[i])) {
            EXPECT_TRUE(i > 0 && IS_HIGH_SURROGATE(text[i - 1])) << i;
        }
    }
    EXPECT_LT(longestLine(text), 100u);
}

} // namespace
} // namespace korvan::panel::win32
