/*
 * A fixed table lets a signal handler find open ports without a lock or allocation. An open claims
 * a slot and publishes its descriptor; a close and the handler each swap that for -1, so only one
 * gets it.
 */
#include "link/open_port_record.h"

#include <array>
#include <atomic>
#include <sys/ioctl.h>
#include <unistd.h>

namespace korvan::link {
namespace {

struct Slot {
    std::atomic<bool> claimed { false };
    std::atomic<int> fd { -1 };
    HeldLineSettings held {};
    bool exclusive = false;
};

// A program holds one port at a time, or one per candidate while it probes
// them all at once.
std::array<Slot, 64> slots;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

} // namespace

int recordOpenPort(int fd, const HeldLineSettings& held, bool exclusive)
{
    for (std::size_t i = 0; i < slots.size(); ++i) {
        bool free = false;
        if (!slots[i].claimed.compare_exchange_strong(free, true))
            continue;
        slots[i].held = held;
        slots[i].exclusive = exclusive;
        // Stored last, so a handler that finds a descriptor here also finds its settings and flag
        // filled in.
        slots[i].fd.store(fd);
        return static_cast<int>(i);
    }
    return -1;
}

bool forgetOpenPort(int slot)
{
    if (slot < 0)
        return true;
    Slot& record = slots[static_cast<std::size_t>(slot)];
    const bool stillOpen = record.fd.exchange(-1) >= 0;
    // Given up only after fd is -1, or a new claimant's descriptor could be wiped.
    record.claimed.store(false);
    return stillOpen;
}

void releaseRecordedPorts()
{
    for (Slot& record : slots) {
        const int fd = record.fd.exchange(-1);
        if (fd < 0)
            continue;
        restoreLineSettings(fd, record.held);
        if (record.exclusive)
            ::ioctl(fd, TIOCNXCL);
        ::close(fd);
    }
}

} // namespace korvan::link
