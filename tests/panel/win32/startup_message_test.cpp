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

// The box as the window shows it for an adapter silent on this port.
std::wstring silentOn(const std::string& port)
{
    core::Identification silent;
    silent.result = link::ResultCode::LinkNoAnswer;
    silent.port = port;
    return startupFailureText(core::startupOutcome(silent, shownPortName(port)));
}

// A box grows as wide as its longest unbreakable run of characters.
std::size_t longestWord(const std::wstring& text)
{
    std::size_t longest = 0;
    std::size_t run = 0;
    for (const wchar_t c : text) {
        run = c == L' ' || c == L'\n' ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

std::size_t mentions(const std::wstring& text, const std::wstring& name)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(name); at != std::wstring::npos; at = text.find(name, at + name.size()))
        ++count;
    return count;
}

TEST(StartupFailureText, AShortPortNameIsShownWhole)
{
    for (const std::string& port :
         { std::string("COM5"), std::string(MaxShownPortCharacters, 'x'), std::string("COM\xc3\x84") }) {
        EXPECT_EQ(shownPortName(port), port);
        const std::wstring text = silentOn(port);
        EXPECT_EQ(text.rfind(text::wideText("KORVAN NOT FOUND ON " + port + "!\n"), 0), 0u);
        EXPECT_EQ(mentions(text, text::wideText(port)), 4u) << text::utf8Text(text);
    }
}

TEST(StartupFailureText, ALongPortNameIsShortenedInEveryMentionAndKeepsItsEnds)
{
    const std::string port = "\\\\.\\" + std::string(5000, 'A') + "COM5";
    const std::wstring shown = text::wideText(shownPortName(port));
    EXPECT_EQ(shown.size(), MaxShownPortCharacters);
    EXPECT_EQ(shown.substr(0, 6), L"\\\\.\\AA");
    EXPECT_EQ(shown.substr(shown.size() - 4), L"COM5");
    EXPECT_NE(shown.find(L'\u2026'), std::wstring::npos);
    const std::wstring text = silentOn(port);
    EXPECT_EQ(text.rfind(L"KORVAN NOT FOUND ON " + shown + L"!\n", 0), 0u);
    EXPECT_EQ(mentions(text, shown), 4u) << text::utf8Text(text);
    EXPECT_LT(longestWord(text), 64u);
}

// The box wraps at spaces; one beside a number becomes a no-break space, so
// "(error 2)" never ends a line with "(error". The message and the port's
// name stay as they are.
TEST(StartupFailureText, ANumberStaysWithItsWord)
{
    const core::StartupOutcome missing = failure("COM PORT OPEN ERROR!", "COM77 does not exist on this computer.",
                                                 "Cannot open the port: COM77: File not found (error 2).");
    EXPECT_EQ(startupFailureText(missing),
              L"COM PORT OPEN ERROR!\nCOM77\u00A0does not exist on this computer.\n\nCannot open the port: COM77: "
              L"File not found (error\u00A02).");
    const core::StartupOutcome silent = failure("KORVAN NOT FOUND ON COM 5!", "", "Waited 300 ms.");
    EXPECT_EQ(startupFailureText(silent), L"KORVAN NOT FOUND ON COM 5!\nWaited\u00A0300\u00A0ms.");
}

// A character outside the Basic Multilingual Plane is two UTF-16 units; the
// cut goes around it, never through it.
TEST(StartupFailureText, TheCutNeverSplitsACharacter)
{
    std::string port;
    for (int i = 0; i < 200; ++i)
        port += "\xf0\x9f\x94\x8c"; // U+1F50C, a surrogate pair in UTF-16
    const std::wstring text = silentOn(port);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IS_HIGH_SURROGATE(text[i])) {
            EXPECT_TRUE(i + 1 < text.size() && IS_LOW_SURROGATE(text[i + 1])) << i;
        }
        if (IS_LOW_SURROGATE(text[i])) {
            EXPECT_TRUE(i > 0 && IS_HIGH_SURROGATE(text[i - 1])) << i;
        }
    }
    EXPECT_LT(longestWord(text), 64u);
}

} // namespace
} // namespace korvan::panel::win32
