#include "console/command_words.h"

#include "text/wide_text.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <shellapi.h>

namespace korvan::console {

std::vector<std::string> commandWords(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) // no memory for the split: the ANSI words are all there is
        return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string> {};
    std::vector<std::string> words;
    for (int i = 1; i < count; ++i)
        words.push_back(text::utf8Text(wide[i]));
    LocalFree(wide);
    return words;
}

} // namespace korvan::console
