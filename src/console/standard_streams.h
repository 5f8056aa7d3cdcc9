// The program's standard output and error, as streams of UTF-8 text.
//
// On POSIX these are std::cout and std::cerr: the terminal takes UTF-8 as it
// is. A Windows console shows bytes in its own code page, so there every
// write goes through console_text_win.h: as characters to a console, as UTF-8
// bytes to a file or a pipe, lines ended as Windows ends them. Both streams
// hand each output operation on at once, so what goes to the error stream
// and to the output stream keeps its order.
#pragma once

#include <ostream>

namespace korvan::console {

std::ostream& standardOutput();
std::ostream& standardError();

} // namespace korvan::console
