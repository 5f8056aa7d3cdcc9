/*
 * One handler serves all three signals: it empties the port record, then raises the signal again.
 */
#include "link/port_release.h"

#include "link/open_port_record.h"

#include <csignal>

namespace korvan::link {
namespace {

void releasePortsAndStop(int signal)
{
    releaseRecordedPorts();
    std::signal(signal, SIG_DFL);
    // The signal is blocked while its handler runs, so this one stays pending and ends the process
    // on return.
    std::raise(signal);
}

} // namespace

void releasePortsOnStopSignals()
{
    for (const int signal : { SIGINT, SIGTERM, SIGHUP }) {
        struct sigaction current { };
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction release { };
        release.sa_handler = releasePortsAndStop;
        sigemptyset(&release.sa_mask);
        ::sigaction(signal, &release, nullptr);
    }
}

} // namespace korvan::link
