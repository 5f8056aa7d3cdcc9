/*
 * Gives each bare line feed its carriage return, then asks what kind of handle it has and sends
 * the text down one of two paths: UTF-16 characters for a console, the UTF-8 bytes as they are for
 * the rest. Both writers loop until the whole text is taken.
 */
#include "console/console_text_win.h"

#include "text/wide_text.h"

#include <algorithm>
#include <climits>

namespace korvan::console {
namespace {

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    // The call fails for a file or a pipe, so its success is the answer; the mode itself is not
    // used.
    return GetConsoleMode(handle, &mode) != FALSE;
}

bool writeCharacters(HANDLE handle, std::wstring_view text)
{
    while (!text.empty()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 8192));
        // A call may take less than the chunk, so only the written part is dropped below. A
        // success that wrote nothing counts as a failure, or the loop would never end.
        if (!WriteConsoleW(handle, text.data(), chunk, &written, nullptr) || written == 0)
            return false;
        text.remove_prefix(written);
    }
    return true;
}

bool writeBytes(HANDLE handle, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        // The count is a DWORD, narrower than size_t in a 64-bit program, so a huge text goes out
        // in several writes.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), INT_MAX));
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

} // namespace

std::string withWindowsLineEnds(std::string_view text)
{
    std::string ended;
    // Room for one added byte in 32; with shorter lines the string simply grows.
    ended.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "a\nb\r\n" becomes "a\r\nb\r\n": only the first line feed lacks its carriage return. The
        // test for i == 0 keeps the look back inside the text.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            ended += '\r';
        ended += text[i];
    }
    return ended;
}

bool writeText(HANDLE handle, std::string_view utf8)
{
    // GetStdHandle gives null when the process has no such handle and INVALID_HANDLE_VALUE when it
    // fails, so both are turned away.
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return false;
    const std::string text = withWindowsLineEnds(utf8);
    return isConsole(handle) ? writeCharacters(handle, text::wideText(text)) : writeBytes(handle, text);
}

} // namespace korvan::console
