#include "link/open_port_record_win.h"

#include <array>
#include <mutex>

namespace korvan::link {
namespace {

struct Slot {
    HANDLE handle = INVALID_HANDLE_VALUE;
    HeldPortState held {};
};

// A program holds one port at a time, except while candidates are probed at
// once, each on its own port.
std::array<Slot, 64> slots;
// The slots, which ports used at the same time record and forget.
std::mutex slotsMutex;

std::shared_mutex& portUseMutex()
{
    static std::shared_mutex mutex;
    return mutex;
}

} // namespace

PortUse::PortUse()
    : lock_(portUseMutex())
{
}

bool readPortState(HANDLE handle, HeldPortState& held)
{
    held.settings.DCBlength = sizeof held.settings;
    return GetCommState(handle, &held.settings) && GetCommTimeouts(handle, &held.timeouts);
}

void restorePortState(HANDLE handle, const HeldPortState& held)
{
    DCB settings = held.settings;
    COMMTIMEOUTS timeouts = held.timeouts;
    SetCommState(handle, &settings);
    SetCommTimeouts(handle, &timeouts);
}

int recordOpenPort(HANDLE handle, const HeldPortState& held)
{
    const std::lock_guard lock(slotsMutex);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].handle != INVALID_HANDLE_VALUE)
            continue;
        slots[i] = { handle, held };
        return static_cast<int>(i);
    }
    return -1;
}

void forgetOpenPort(int slot)
{
    const std::lock_guard lock(slotsMutex);
    if (slot >= 0)
        slots[static_cast<std::size_t>(slot)].handle = INVALID_HANDLE_VALUE;
}

void releaseRecordedPortsForGood()
{
    // Never unlocked: the process ends with this thread's handler chain, and
    // a main thread that wakes up meanwhile must find every port closed.
    portUseMutex().lock();
    const std::lock_guard lock(slotsMutex);
    for (Slot& slot : slots) {
        if (slot.handle == INVALID_HANDLE_VALUE)
            continue;
        restorePortState(slot.handle, slot.held);
        CloseHandle(slot.handle);
        slot.handle = INVALID_HANDLE_VALUE;
    }
}

} // namespace korvan::link
