// korvanctl: the switch desk from the command line. Stopped by a signal in
// the middle of an exchange, it still puts the port back as it found it. Its
// words come in, and its text goes out, as UTF-8 on every system.
#include "console/command_words.h"
#include "console/standard_streams.h"
#include "ctl/korvanctl.h"
#include "link/port_release.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    korvan::link::releasePortsOnStopSignals();
    const std::vector<std::string> words = korvan::console::commandWords(argc, argv);
    const std::vector<std::string_view> views(words.begin(), words.end());
    return korvan::ctl::runKorvanctl(views, { korvan::console::standardOutput(), korvan::console::standardError() },
                                     korvan::discovery::makeSystemDeviceRegistry);
}
