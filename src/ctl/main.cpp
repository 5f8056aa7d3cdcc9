// korvanctl: the switch desk from the command line. Stopped by a signal in
// the middle of an exchange, it still puts the port back as it found it.
#include "ctl/korvanctl.h"
#include "link/port_release.h"

#include <iostream>
#include <vector>

int main(int argc, char** argv)
{
    korvan::link::releasePortsOnStopSignals();
    const std::vector<std::string_view> words(argv + 1, argv + argc);
    return korvan::ctl::runKorvanctl(words, { std::cout, std::cerr }, korvan::discovery::makeSystemDeviceRegistry);
}
