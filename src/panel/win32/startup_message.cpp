#include "panel/win32/startup_message.h"

#include "text/wide_text.h"

#include <windows.h>

namespace korvan::panel::win32 {
namespace {

// Counted in UTF-16 units, never cutting a surrogate pair in two.
std::wstring shortened(const std::wstring& name)
{
    if (name.size() <= MaxShownPortCharacters)
        return name;
    std::size_t headEnd = MaxShownPortCharacters / 2;
    if (IS_HIGH_SURROGATE(name[headEnd - 1]))
        --headEnd;
    std::size_t tailBegin = name.size() - (MaxShownPortCharacters - MaxShownPortCharacters / 2 - 1);
    if (IS_LOW_SURROGATE(name[tailBegin]))
        ++tailBegin;
    return name.substr(0, headEnd) + L"\u2026" + name.substr(tailBegin);
}

// A space beside a digit becomes a no-break space, so that the box never
// wraps "(error 2)" or "300 ms" between the number and its word.
std::wstring numbersKeptWhole(std::wstring text)
{
    const auto digit = [&](std::size_t at) { return at < text.size() && text[at] >= L'0' && text[at] <= L'9'; };
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == L' ' && ((at > 0 && digit(at - 1)) || digit(at + 1)))
            text[at] = L'\u00A0';
    }
    return text;
}

} // namespace

std::string shownPortName(const std::string& port) { return text::utf8Text(shortened(text::wideText(port))); }

std::wstring startupFailureText(const core::StartupOutcome& outcome)
{
    std::wstring rest;
    if (!outcome.nextStep.empty())
        rest += L"\n" + text::wideText(outcome.nextStep);
    if (!outcome.details.empty())
        rest += (rest.empty() ? L"\n" : L"\n\n") + text::wideText(outcome.details);
    return text::wideText(outcome.message) + numbersKeptWhole(rest);
}

} // namespace korvan::panel::win32
