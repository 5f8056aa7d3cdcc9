/*
 * Keeps at most one lease per adapter in a map and judges it against the time the caller hands in.
 * Each public method takes the mutex, then asks inForce, which drops a lease whose time has run
 * out, and decides from what is left: with no lease the call goes through, with one only for the
 * id it was granted under. That id is made at the first grant and stays the same through renewals.
 */
#include "serve/lease_book.h"

#include "serve/access_token.h"

#include <random>

namespace korvan::serve {

std::string newLeaseId()
{
    // std::random_device is the system's random source on every system built
    // for (getrandom/urandom, RtlGenRandom), not a seeded generator.
    static std::mutex mutex;
    static std::random_device random;
    const std::lock_guard lock(mutex);
    constexpr char digits[] = "0123456789abcdef";
    std::string id;
    for (int word = 0; word < 4; ++word) {
        // One draw gives eight digits, lowest nibble first: 0x1A2B3C4D is written as d4c3b2a1.
        std::uint32_t bits = random();
        for (int nibble = 0; nibble < 8; ++nibble, bits >>= 4)
            id += digits[bits & 0xF];
    }
    return id;
}

// Call with mutex_ held: it may erase from leases_, and it cannot lock for itself because
// std::mutex is not recursive.
std::optional<Lease> LeaseBook::inForce(const std::string& adapter, Clock::time_point now)
{
    const auto found = leases_.find(adapter);
    if (found == leases_.end())
        return std::nullopt;
    // The end is exclusive: a lease that ends exactly at now is over.
    if (found->second.ends <= now) {
        leases_.erase(found);
        return std::nullopt;
    }
    return found->second;
}

LeaseVerdict LeaseBook::take(const std::string& adapter, std::string_view holder, std::chrono::seconds length,
                             std::string_view presented, Clock::time_point now)
{
    const std::lock_guard lock(mutex_);
    auto lease = inForce(adapter, now);
    if (lease && !equalInConstantTime(lease->id, presented))
        return { false, lease };
    if (!lease)
        lease = Lease { newLeaseId(), {}, {} };
    // A renewal replaces the holder's name and counts the new end from now, so it can also shorten
    // a lease: with 50 s left, renewing for 30 s leaves 30 s.
    lease->holder = std::string(holder);
    lease->ends = now + length;
    leases_[adapter] = *lease;
    return { true, lease };
}

LeaseVerdict LeaseBook::giveBack(const std::string& adapter, std::string_view presented, Clock::time_point now)
{
    const std::lock_guard lock(mutex_);
    const auto lease = inForce(adapter, now);
    if (lease && !equalInConstantTime(lease->id, presented))
        return { false, lease };
    // Erasing an absent adapter does nothing, so giving back after expiry still succeeds.
    leases_.erase(adapter);
    return { true, std::nullopt };
}

LeaseVerdict LeaseBook::maySwitch(const std::string& adapter, std::string_view presented, Clock::time_point now)
{
    const std::lock_guard lock(mutex_);
    const auto lease = inForce(adapter, now);
    return { !lease || equalInConstantTime(lease->id, presented), lease };
}

std::optional<Lease> LeaseBook::current(const std::string& adapter, Clock::time_point now)
{
    const std::lock_guard lock(mutex_);
    return inForce(adapter, now);
}

} // namespace korvan::serve
