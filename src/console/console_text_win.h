// UTF-8 text to a standard handle of Windows, shown right wherever it goes.
//
// A console takes characters: the text is written with WriteConsoleW, so it
// shows in any script whatever the console's code page. A file or a pipe takes
// bytes: the text goes out as UTF-8. Either way each "\n" goes out as "\r\n",
// as Windows programs end lines, so every program of the desk writes the same
// line endings wherever its output goes.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <string_view>

namespace korvan::console {

// "\n" as "\r\n"; a "\r\n" already there stays as it is.
std::string withWindowsLineEnds(std::string_view text);

// False when there is no such handle or the write failed.
bool writeText(HANDLE handle, std::string_view utf8);

} // namespace korvan::console
