// The serial port seam: exactly the services the adapter link relies on.
//
// The link runs one open sequence on every system: open exclusively, purge,
// set the whole line, purge again, set the waits. Each step is one call here,
// so the sequence is the same code everywhere and a scripted fake can fail any
// single step. The link states the line it wants whole (LineSettings) and how
// long a read and a write may wait (PortWaits), in its own terms; each backend
// translates them to its own driver's form, does there whatever else only its
// system needs, and maps its own error codes to PortError while keeping the
// system's own words and code for the user.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace korvan::link {

enum class PortError {
    None,
    NotFound,         // no such device
    PermissionDenied, // the device exists but this user may not open it
    InUse,            // another open holds the port
    Unsupported,      // not a serial port, or the driver refused a setting
    Disconnected,     // the device went away while open
    TimedOut,         // a write could not finish in its time
    NotOpen,          // called on a closed port
    Refused,          // this program will not use it: it is the program's own terminal
    Other,
};

// Why a port failed, as values: the port itself is not named here, so each
// front end names it as it shows ports (escaped, shortened) around these.
struct PortFailure {
    PortError error = PortError::None;
    std::string systemWords {}; // the system's own words, in the user's language; may be empty
    long systemCode = 0;        // the errno or Windows error code behind them; 0 when this program refused
    // After an open that found the port in use: how long it was tried
    // again, and who holds it where the system tells (else empty).
    std::chrono::milliseconds waited {};
    std::string holder {};
};

enum class Parity { None, Odd, Even };
enum class StopBits { One, Two };
enum class FlowControl { None, RtsCts, XonXoff };

// Every part of the line, so nothing a program that used the port before can
// leave behind (flow control, a held modem line) reaches the link's use of it.
struct LineSettings {
    std::uint32_t bitsPerSecond = 9600;
    int dataBits = 8;
    Parity parity = Parity::None; // with parity, received bytes are checked too
    StopBits stopBits = StopBits::One;
    FlowControl flowControl = FlowControl::None;
    bool dtrOn = false;
    bool rtsOn = false; // under RtsCts flow control the driver drives RTS instead
};

struct PortWaits {
    // How long one read waits for a byte: it returns at once with a byte that
    // is there, else as soon as one arrives, else with none after this long.
    std::chrono::milliseconds read { 0 };
    // A write may take this long per byte before it counts as timed out; zero
    // leaves it unbounded.
    std::chrono::milliseconds writePerByte { 0 };
};

class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Opens an existing port by the name the system gives it, for reading and
    // writing, exclusively. On failure the port stays closed.
    [[nodiscard]] virtual bool open(const std::string& portName) = 0;
    virtual bool isOpen() const = 0;
    // Closes an open port and forgets it; does nothing on a closed one.
    virtual void close() = 0;

    // Drops pending transfers and empties both queues.
    [[nodiscard]] virtual bool purge() = 0;
    // Puts the line in raw mode with exactly these settings. A speed the
    // driver cannot make fails as Unsupported.
    [[nodiscard]] virtual bool setLine(const LineSettings& line) = 0;
    [[nodiscard]] virtual bool setWaits(const PortWaits& waits) = 0;

    // One write of the whole request; written tells how much went out.
    [[nodiscard]] virtual bool write(std::span<const std::uint8_t> bytes, std::size_t& written) = 0;
    // One byte, waiting as PortWaits::read says. count is 1 for a byte and 0 when
    // the wait ran out, which is not a failure.
    [[nodiscard]] virtual bool readByte(std::uint8_t& byte, std::size_t& count) = 0;

    // Why the last failing call failed.
    virtual const PortFailure& lastFailure() const = 0;

    // After an open failed with InUse: who holds the port, in a few words,
    // or empty text where the system does not tell.
    virtual std::string holderOfPort() const { return {}; }
};

// The backend of the system the program was built for.
std::unique_ptr<SerialPort> makeSystemSerialPort();

} // namespace korvan::link
