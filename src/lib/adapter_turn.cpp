// The part of the turns common to every system: the identity, the lock's
// name, and the process's own reservations, counted per adapter, whose
// system lock is taken by the first reservation and let go by the last
// release.
#include "lib/adapter_turn.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>

namespace korvan::lib {

namespace {

struct Reservation {
    std::unique_ptr<SystemTurn> held;
    unsigned count = 0;
};

struct Reservations {
    std::mutex mutex;
    std::map<std::string, Reservation> byIdentity;
};

Reservations& reservations()
{
    static Reservations book;
    return book;
}

bool reservedHere(const std::string& identity)
{
    Reservations& book = reservations();
    const std::lock_guard lock(book.mutex);
    return book.byIdentity.count(identity) != 0;
}

} // namespace

std::string adapterIdentity(const std::string& serial, const std::string& location, const std::string& port)
{
    if (!serial.empty())
        return "serial-" + serial;
    if (!location.empty())
        return "usb-" + location;
    return "port-" + devicePortName(port);
}

std::string lockName(const std::string& identity)
{
    constexpr std::size_t Longest = 120;
    std::string name;
    for (const char c : identity) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || byte == '-' || byte == '.' || byte == '_';
        if (plain) {
            name += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            name += escaped;
        }
    }
    if (name.size() <= Longest)
        return name;
    // FNV-1a: the same on every build, so every program meets at one name.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : identity)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return name.substr(0, Longest - 17) + "-" + hex;
}

bool takeCallTurn(const std::string& identity, std::chrono::milliseconds patience, CallTurn& turn)
{
    if (reservedHere(identity))
        return true;
    auto held = takeSystemTurn(identity, patience);
    if (!held)
        return false;
    turn = CallTurn(std::move(held));
    return true;
}

bool reserveAdapter(const std::string& identity, std::chrono::milliseconds patience)
{
    Reservations& book = reservations();
    {
        const std::lock_guard lock(book.mutex);
        if (const auto found = book.byIdentity.find(identity); found != book.byIdentity.end()) {
            ++found->second.count;
            return true;
        }
    }
    // Waiting happens outside the book's lock, so the process's other
    // adapters are not held up meanwhile.
    auto held = takeSystemTurn(identity, patience);
    if (!held)
        return false;
    const std::lock_guard lock(book.mutex);
    Reservation& reservation = book.byIdentity[identity];
    if (!reservation.held)
        reservation.held = std::move(held);
    ++reservation.count;
    return true;
}

void releaseAdapter(const std::string& identity)
{
    Reservations& book = reservations();
    std::unique_ptr<SystemTurn> released;
    const std::lock_guard lock(book.mutex);
    const auto found = book.byIdentity.find(identity);
    if (found == book.byIdentity.end())
        return;
    if (--found->second.count == 0) {
        released = std::move(found->second.held);
        book.byIdentity.erase(found);
    }
}

} // namespace korvan::lib
