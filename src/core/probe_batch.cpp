/*
 * Runs one thread per port and hands the results out in list order. Each thread writes only its
 * own element of results_, and that element is read only after the thread is joined, so no lock is
 * needed. Once a port is asked for out of order, the batch stays out of order and later probes run
 * on the calling thread.
 */
#include "core/probe_batch.h"

namespace korvan::core {

ProbeBatch::ProbeBatch(std::vector<std::string> ports, link::AdapterLink& first, ProbeOne probe,
                       const LinkMaker& makeLink)
    : ports_(std::move(ports))
    , first_(first)
    , probe_(std::move(probe))
    , results_(ports_.size())
{
    // All links exist before the first thread starts, because running threads read others_ through
    // linkOf and a growing vector would move its elements.
    for (std::size_t i = 1; i < ports_.size(); ++i) {
        others_.push_back(makeLink ? makeLink() : std::make_unique<link::AdapterLink>());
        others_.back()->setBusyPatience(first_.busyPatience());
    }
    for (std::size_t i = 0; i < ports_.size(); ++i) {
        probes_.emplace_back([this, i](std::stop_token stop) {
            linkOf(i).setStopToken(std::move(stop));
            results_[i] = probe_(ports_[i], linkOf(i));
        });
    }
}

ProbeBatch::~ProbeBatch() { stopFrom(0); }

link::AdapterLink& ProbeBatch::linkOf(std::size_t index) { return index == 0 ? first_ : *others_[index - 1]; }

// Joined threads have nothing left to stop; a stop token left on the
// caller's link would end its later exchanges at once, so it is taken off.
void ProbeBatch::stopFrom(std::size_t index)
{
    // All are asked to stop before any is joined, so their endings overlap instead of adding up.
    for (std::size_t i = index; i < probes_.size(); ++i)
        probes_[i].request_stop();
    for (std::size_t i = index; i < probes_.size(); ++i) {
        if (probes_[i].joinable())
            probes_[i].join();
    }
    first_.setStopToken({});
}

Identification ProbeBatch::next(const std::string& port)
{
    if (inOrder_ && asked_ < ports_.size() && ports_[asked_] == port) {
        if (probes_[asked_].joinable())
            probes_[asked_].join();
        return results_[asked_++];
    }
    if (inOrder_) {
        stopFrom(0);
        inOrder_ = false;
    }
    return probe_(port, first_);
}

void ProbeBatch::finish(AfterProbe after)
{
    stopFrom(0);
    // With asked_ at 1 the winner is already on first_; with asked_ at 3 it is results_[2], on
    // others_[1].
    const bool decidedElsewhere = inOrder_ && asked_ >= 2;
    if (after == AfterProbe::KeepOpen && decidedElsewhere && results_[asked_ - 1].result == link::ResultCode::LinkOk) {
        first_ = std::move(*others_[asked_ - 2]);
        // The moved link may bring along the token of its own stopped thread.
        first_.setStopToken({});
    }
}

std::vector<Identification> ProbeBatch::all()
{
    for (std::jthread& probe : probes_) {
        if (probe.joinable())
            probe.join();
    }
    first_.setStopToken({});
    return results_;
}

} // namespace korvan::core
