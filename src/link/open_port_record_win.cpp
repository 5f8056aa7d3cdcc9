#include "link/open_port_record_win.h"

#include <array>

namespace korvan::link {
namespace {

struct Slot {
    HANDLE handle = INVALID_HANDLE_VALUE;
    HeldPortState held {};
};

// A program holds one port at a time; tests hold a few.
std::array<Slot, 8> slots;

std::mutex& portUseMutex()
{
    static std::mutex mutex;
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
    if (slot >= 0)
        slots[static_cast<std::size_t>(slot)].handle = INVALID_HANDLE_VALUE;
}

void releaseRecordedPortsForGood()
{
    // Never unlocked: the process ends with this thread's handler chain, and
    // a main thread that wakes up meanwhile must find every port closed.
    portUseMutex().lock();
    for (Slot& slot : slots) {
        if (slot.handle == INVALID_HANDLE_VALUE)
            continue;
        restorePortState(slot.handle, slot.held);
        CloseHandle(slot.handle);
        slot.handle = INVALID_HANDLE_VALUE;
    }
}

} // namespace korvan::link
