// Leases: one test run owning an adapter's lines for a while.
//
// A lease gives its holder the right to switch an adapter through the
// service until it is given back or its time runs out; every other client's
// switch is refused while it lasts, naming the holder, so two test runs that
// share a bench find out at once instead of switching each other's lines.
// Reading is never refused. A lease binds only clients of this service: the
// window and korvanctl on the same computer open the port directly.
//
// A lease id is 128 random bits: it is what proves holding the lease, so it
// cannot be guessed from another. Time is a steady clock's, handed in, so
// that an expired lease is judged by the caller's "now" and tests need not
// wait.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace korvan::serve {

using Clock = std::chrono::steady_clock;

inline constexpr std::chrono::seconds LongestLease { 24 * 60 * 60 };
inline constexpr std::size_t LongestHolderName = 64;

struct Lease {
    std::string id;
    std::string holder;
    Clock::time_point ends;
};

struct LeaseVerdict {
    bool allowed = false;
    std::optional<Lease> current; // the lease in force, if any
};

class LeaseBook {
public:
    // Grants a new lease when the adapter has none in force, or renews the
    // one whose id is presented. Otherwise nothing, and `current` in the
    // verdict says who holds it.
    LeaseVerdict take(const std::string& adapter, std::string_view holder, std::chrono::seconds length,
                      std::string_view presented, Clock::time_point now);
    // Gives the lease back when presented holds it, or when there is none.
    LeaseVerdict giveBack(const std::string& adapter, std::string_view presented, Clock::time_point now);
    // Whether a client presenting this id (empty: none) may switch now.
    LeaseVerdict maySwitch(const std::string& adapter, std::string_view presented, Clock::time_point now);
    std::optional<Lease> current(const std::string& adapter, Clock::time_point now);

private:
    std::optional<Lease> inForce(const std::string& adapter, Clock::time_point now);

    std::mutex mutex_;
    std::map<std::string, Lease, std::less<>> leases_;
};

// 32 lower-case hex digits from the system's random source.
std::string newLeaseId();

} // namespace korvan::serve
