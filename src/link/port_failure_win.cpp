#include "link/port_failure_win.h"

#include "text/wide_text.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace korvan::link {
namespace {

PortError portErrorFromCode(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return PortError::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return PortError::InUse;
    case ERROR_INVALID_PARAMETER:
    case ERROR_NOT_SUPPORTED:
        return PortError::Unsupported;
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_BAD_COMMAND:
    case ERROR_OPERATION_ABORTED:
    case ERROR_GEN_FAILURE:
        return PortError::Disconnected;
    case ERROR_SEM_TIMEOUT:
        return PortError::TimedOut;
    default:
        return PortError::Other;
    }
}

// The system's own sentence for a code, in the user's language, without the
// line break and full stop Windows ends it with; the code itself when there
// is none.
std::string systemWords(DWORD code)
{
    wchar_t text[512] {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, sizeof text / sizeof text[0], nullptr);
    std::wstring_view words(text, length);
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' '))
        words.remove_suffix(1);
    // The code follows in brackets, inside the sentence the caller ends.
    if (!words.empty() && words.back() == L'.')
        words.remove_suffix(1);
    if (words.empty())
        return "system error " + std::to_string(code);
    return text::utf8Text(words) + " (error " + std::to_string(code) + ")";
}

} // namespace

PortFailure portFailureOf(unsigned long code)
{
    const PortError error = portErrorFromCode(code);
    const std::string prefix = error == PortError::InUse ? "in use; Windows said: " : "";
    return { error, prefix + systemWords(code), static_cast<long>(code) };
}

} // namespace korvan::link
