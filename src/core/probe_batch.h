// Candidates probed at the same time, each on its own port in a thread of its
// own, while the walk still takes their results in its own order.
//
// A silent candidate costs a whole identification (1.2 s), and the bridge
// adapter's USB ids are those of a common USB serial chip, so a machine with
// a few ordinary cables would wait for each in turn. Here every candidate
// the walk may ask about is probed at once; the walk then asks for results
// one by one in its order and gets each as soon as that probe is done. What
// it finds is what probing one after another would have found (the first in
// its order that answers); only the time changes. Probes nobody will ask for
// are stopped at their next read. The caller's link probes the first
// candidate; the others get links of the system's own ports with the same
// busy patience, and a winner kept open is handed to the caller's link.
#pragma once

#include "core/identification.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace korvan::core {

class ProbeBatch {
public:
    using ProbeOne = std::function<Identification(const std::string& port, link::AdapterLink& link)>;

    // Starts a probe of every port.
    // makeLink: the links of the ports after the first; empty, links of the
    // system's own serial ports.
    ProbeBatch(std::vector<std::string> ports, link::AdapterLink& first, ProbeOne probe,
               const LinkMaker& makeLink = {});
    // Stops and waits for whatever still runs.
    ~ProbeBatch();
    ProbeBatch(const ProbeBatch&) = delete;
    ProbeBatch& operator=(const ProbeBatch&) = delete;

    // The result for the port the walk asks about next, once its probe is
    // done. A port out of the listed order (the device list changed between
    // two reads) is probed there and then, after the rest were stopped.
    Identification next(const std::string& port);
    // Stops the probes nobody asked for and waits for them. With KeepOpen,
    // the open port of the last result asked for ends up on the first link.
    void finish(AfterProbe after);
    // Every port's result, in the listed order, waiting for all.
    std::vector<Identification> all();

private:
    void stopFrom(std::size_t index);
    link::AdapterLink& linkOf(std::size_t index);

    std::vector<std::string> ports_;
    link::AdapterLink& first_;
    ProbeOne probe_;
    std::vector<std::unique_ptr<link::AdapterLink>> others_; // for ports 1, 2, ...
    std::vector<Identification> results_;
    std::vector<std::jthread> probes_;
    std::size_t asked_ = 0;
    bool inOrder_ = true;
};

} // namespace korvan::core
