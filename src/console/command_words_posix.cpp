/*
 * Copies argv without its first entry; there are no words when argc is 0 or 1.
 */
#include "console/command_words.h"

namespace korvan::console {

std::vector<std::string> commandWords(int argc, char** argv)
{
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string> {};
}

} // namespace korvan::console
