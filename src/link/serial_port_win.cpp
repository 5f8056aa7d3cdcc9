// Win32 serial backend.
//
// The port is a synchronous (non-overlapped) handle, so every read and write
// waits inside the driver for exactly as long as the COMMTIMEOUTS the link
// set: the driver, not this code, keeps the link's time bounds. Exclusivity is
// share mode 0; Windows refuses a second open of a held COM port with
// ERROR_ACCESS_DENIED, which is therefore reported as InUse rather than as a
// matter of rights (port_failure_win.h). Settings travel to and from the
// driver's DCB; fields the link does not stage keep what the driver last
// reported. The DCB and time-outs found at the open are put back at the
// close, and the port is recorded so that a console stop event puts them
// back too (open_port_record_win.h). The name is opened through the wide
// API, so a port name in any script reaches the system as it was given.
#include "link/open_port_record_win.h"
#include "link/port_failure_win.h"
#include "link/serial_port.h"
#include "text/wide_text.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace korvan::link {
namespace {

// The DCB's flags are bit-fields, which C++ gives no way to name as one word;
// the Windows ABI packs them into the one DWORD after BaudRate, and that DWORD
// is what the driver reads, so the word is copied whole with memcpy (no
// aliasing, no reliance on a compiler's bit order) and the layout is pinned
// at compile time.
constexpr std::size_t FlagWordOffset = offsetof(DCB, BaudRate) + sizeof(DWORD);
static_assert(offsetof(DCB, wReserved) == FlagWordOffset + sizeof(std::uint32_t),
              "the DCB flags are expected in one 32-bit word right after BaudRate");

std::uint32_t flagWordOf(const DCB& dcb)
{
    std::uint32_t word = 0;
    std::memcpy(&word, reinterpret_cast<const unsigned char*>(&dcb) + FlagWordOffset, sizeof word);
    return word;
}

void setFlagWord(DCB& dcb, std::uint32_t word)
{
    std::memcpy(reinterpret_cast<unsigned char*>(&dcb) + FlagWordOffset, &word, sizeof word);
}

DWORD queueSize(std::size_t bytes) { return static_cast<DWORD>(std::min<std::size_t>(bytes, MAXDWORD)); }

class WinSerialPort final : public SerialPort {
public:
    ~WinSerialPort() override { close(); }

    bool open(const std::string& portName) override
    {
        close();
        name_ = portName;
        const PortUse use;
        const std::wstring path = text::wideText("\\\\.\\" + portName);
        const HANDLE handle
            = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return fail(GetLastError());
        HeldPortState found;
        if (!readPortState(handle, found)) {
            const DWORD code = GetLastError();
            CloseHandle(handle);
            return fail(code);
        }
        handle_ = handle;
        found_ = found;
        record_ = recordOpenPort(handle_, found_);
        return true;
    }

    bool isOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }

    void close() override
    {
        if (handle_ == INVALID_HANDLE_VALUE)
            return;
        const PortUse use;
        restorePortState(handle_, found_);
        forgetOpenPort(std::exchange(record_, -1));
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

    bool purge() override
    {
        const PortUse use;
        return checkOpen() && check(PurgeComm(handle_, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR));
    }

    bool clearEventMask() override
    {
        const PortUse use;
        return checkOpen() && check(SetCommMask(handle_, 0));
    }

    bool setQueueSizes(std::size_t input, std::size_t output) override
    {
        const PortUse use;
        return checkOpen() && check(SetupComm(handle_, queueSize(input), queueSize(output)));
    }

    bool getSettings(SerialSettings& settings) override
    {
        const PortUse use;
        DCB dcb {};
        if (!readState(dcb))
            return false;
        settings.BaudRate = dcb.BaudRate;
        settings.ByteSize = dcb.ByteSize;
        settings.Parity = dcb.Parity;
        settings.StopBits = dcb.StopBits;
        settings.Flags = flagWordOf(dcb);
        return true;
    }

    // The DCB is read afresh so that the fields SerialSettings does not carry
    // (XON/XOFF limits and characters, event character) stay the driver's.
    bool setSettings(const SerialSettings& settings) override
    {
        const PortUse use;
        DCB dcb {};
        if (!readState(dcb))
            return false;
        dcb.BaudRate = settings.BaudRate;
        dcb.ByteSize = settings.ByteSize;
        dcb.Parity = settings.Parity;
        dcb.StopBits = settings.StopBits;
        setFlagWord(dcb, settings.Flags);
        return check(SetCommState(handle_, &dcb));
    }

    bool setTimeouts(const SerialTimeouts& timeouts) override
    {
        COMMTIMEOUTS commTimeouts {
            .ReadIntervalTimeout = timeouts.ReadIntervalTimeout,
            .ReadTotalTimeoutMultiplier = timeouts.ReadTotalTimeoutMultiplier,
            .ReadTotalTimeoutConstant = timeouts.ReadTotalTimeoutConstant,
            .WriteTotalTimeoutMultiplier = timeouts.WriteTotalTimeoutMultiplier,
            .WriteTotalTimeoutConstant = timeouts.WriteTotalTimeoutConstant,
        };
        const PortUse use;
        return checkOpen() && check(SetCommTimeouts(handle_, &commTimeouts));
    }

    // A write the driver cut short at its time-out still returns success;
    // the link is told it timed out, as the other backends tell it.
    bool write(std::span<const std::uint8_t> bytes, std::size_t& written) override
    {
        written = 0;
        const PortUse use;
        if (!checkOpen())
            return false;
        DWORD sent = 0;
        if (!WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &sent, nullptr))
            return fail(GetLastError());
        written = sent;
        if (written < bytes.size())
            return fail(ERROR_SEM_TIMEOUT);
        return true;
    }

    bool readByte(std::uint8_t& byte, std::size_t& count) override
    {
        count = 0;
        const PortUse use;
        if (!checkOpen())
            return false;
        DWORD received = 0;
        if (!ReadFile(handle_, &byte, 1, &received, nullptr))
            return fail(GetLastError());
        count = received;
        return true;
    }

    const PortFailure& lastFailure() const override { return failure_; }

private:
    bool readState(DCB& dcb)
    {
        dcb.DCBlength = sizeof dcb;
        return checkOpen() && check(GetCommState(handle_, &dcb));
    }

    bool checkOpen()
    {
        if (isOpen())
            return true;
        failure_ = { PortError::NotOpen, "port is not open" };
        return false;
    }

    bool check(BOOL succeeded) { return succeeded ? true : fail(GetLastError()); }

    bool fail(DWORD code)
    {
        failure_ = portFailureOf(code);
        return false;
    }

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    int record_ = -1; // the port's slot in the record of open ports
    HeldPortState found_ {};
    std::string name_;
    PortFailure failure_ {};
};

} // namespace

std::unique_ptr<SerialPort> makeSystemSerialPort() { return std::make_unique<WinSerialPort>(); }

} // namespace korvan::link
