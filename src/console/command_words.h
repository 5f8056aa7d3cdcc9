// The words a program was started with, after its own name, as UTF-8.
//
// POSIX hands main() the bytes the user typed, which are the words. Windows
// hands main() the words converted to the ANSI code page, where any character
// outside it is already lost, so there the words are read again from the wide
// command line and split by the system's own rules.
#pragma once

#include <string>
#include <vector>

namespace korvan::console {

// argc and argv as main() received them.
std::vector<std::string> commandWords(int argc, char** argv);

} // namespace korvan::console
