// The serial port seam: exactly the services the adapter link relies on.
//
// The link runs one open sequence on every system: open exclusively, purge,
// set queues, read the line settings, change five of them, write them back,
// purge again, set time-outs. Each step is one call here, so the sequence is
// the same code everywhere and a scripted fake can fail any single step.
// Settings and time-outs are plain values the link stages and then applies at
// once; each backend translates them to its own driver calls and maps its own
// error codes to PortError while keeping the system's text for the user.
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

// Parity and stop-bit codes, as the line settings word carries them.
inline constexpr std::uint8_t NoParity = 0;
inline constexpr std::uint8_t OneStopBit = 0;

// Bits of SerialSettings::Flags. A word of 1 means: binary, no parity check,
// no flow control of any kind, DTR and RTS held off.
namespace LineFlag {
inline constexpr std::uint32_t Binary = 1u << 0;
inline constexpr std::uint32_t ParityCheck = 1u << 1;
inline constexpr std::uint32_t OutxCtsFlow = 1u << 2;
inline constexpr std::uint32_t DtrOn = 1u << 4;  // DTR control "enable"
inline constexpr std::uint32_t OutX = 1u << 8;   // XON/XOFF when sending
inline constexpr std::uint32_t InX = 1u << 9;    // XON/XOFF when receiving
inline constexpr std::uint32_t RtsOn = 1u << 12; // RTS control "enable"
inline constexpr std::uint32_t RtsHandshake = 2u << 12;
} // namespace LineFlag

struct SerialSettings {
    std::uint32_t BaudRate = 0;
    std::uint8_t ByteSize = 8;
    std::uint8_t Parity = NoParity;
    std::uint8_t StopBits = OneStopBit;
    std::uint32_t Flags = LineFlag::Binary;
};

inline constexpr std::uint32_t MaxTimeout = 0xFFFF'FFFF;

// Milliseconds. Interval and multiplier both MaxTimeout with a constant c
// means: a read returns at once with a byte that is there, else as soon as one
// arrives, else empty after c. The write may take multiplier x bytes +
// constant; both zero means no bound.
struct SerialTimeouts {
    std::uint32_t ReadIntervalTimeout = 0;
    std::uint32_t ReadTotalTimeoutMultiplier = 0;
    std::uint32_t ReadTotalTimeoutConstant = 0;
    std::uint32_t WriteTotalTimeoutMultiplier = 0;
    std::uint32_t WriteTotalTimeoutConstant = 0;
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
    // Stops watching line events.
    [[nodiscard]] virtual bool clearEventMask() = 0;
    [[nodiscard]] virtual bool setQueueSizes(std::size_t input, std::size_t output) = 0;
    [[nodiscard]] virtual bool getSettings(SerialSettings& settings) = 0;
    [[nodiscard]] virtual bool setSettings(const SerialSettings& settings) = 0;
    [[nodiscard]] virtual bool setTimeouts(const SerialTimeouts& timeouts) = 0;

    // One write of the whole request; written tells how much went out.
    [[nodiscard]] virtual bool write(std::span<const std::uint8_t> bytes, std::size_t& written) = 0;
    // One byte, waiting as the time-outs say. count is 1 for a byte and 0 when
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
