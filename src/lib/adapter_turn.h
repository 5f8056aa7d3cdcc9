// Turns across processes: programs that use one adapter from several
// processes take turns on it, through a lock the system keeps for each
// adapter (a lock file on Linux, a named mutex on Windows). A lock is named by
// the adapter's identity, so two programs that reach the same adapter through
// different selectors still meet at one lock.
//
// Each call that reads or switches the lines holds the adapter's turn for the
// call; a reservation holds it for the process until released, and while a
// process holds it, its own calls on that adapter go ahead without waiting.
// A lock dies with its process, so a crashed holder leaves no stale turn.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace korvan::lib {

// The identity an adapter is known by across processes: its USB serial
// number, else its USB place, else its port.
std::string adapterIdentity(const std::string& serial, const std::string& location, const std::string& port);

// The port as the system names the device behind it, so that two names of
// one device (a link and its target) are one identity.
std::string devicePortName(const std::string& port);

// The system's lock of one adapter, held while the object lives.
class SystemTurn {
public:
    virtual ~SystemTurn() = default;
};

// Waits up to patience for the adapter's lock; nullptr when another process
// still holds it then. Per system: adapter_turn_<system>.cpp.
std::unique_ptr<SystemTurn> takeSystemTurn(const std::string& identity, std::chrono::milliseconds patience);

// A call's hold on an adapter: empty when the process holds a reservation.
class CallTurn {
public:
    CallTurn() = default;
    explicit CallTurn(std::unique_ptr<SystemTurn> held)
        : held_(std::move(held))
    {
    }

private:
    std::unique_ptr<SystemTurn> held_;
};

// The turn for one call; false when another process kept it for the whole
// patience.
bool takeCallTurn(const std::string& identity, std::chrono::milliseconds patience, CallTurn& turn);

// Reserves the adapter for this process (counted: each reserve needs its
// release); false when another process kept it for the whole patience.
bool reserveAdapter(const std::string& identity, std::chrono::milliseconds patience);
void releaseAdapter(const std::string& identity);

// The name of a lock for an identity: letters, digits, '-', '.' and '_' as
// they are, every other byte as %XX; a long identity by its hash.
std::string lockName(const std::string& identity);

} // namespace korvan::lib
