// korvanctl: the switch desk from the command line.
#include "korvanctl.h"

#include <iostream>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string_view> words(argv + 1, argv + argc);
    return korvan::ctl::runKorvanctl(words, { std::cout, std::cerr }, korvan::discovery::makeSystemDeviceRegistry);
}
