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

} // namespace

std::wstring startupFailureText(const core::StartupOutcome& outcome, const std::string& port)
{
    std::wstring text = text::wideText(outcome.message);
    if (!outcome.details.empty())
        text += L"\n" + text::wideText(outcome.details);
    const std::wstring name = text::wideText(port);
    const std::wstring shown = shortened(name);
    if (name.empty() || shown == name)
        return text;
    for (std::size_t at = text.find(name); at != std::wstring::npos; at = text.find(name, at + shown.size()))
        text.replace(at, name.size(), shown);
    return text;
}

} // namespace korvan::panel::win32
