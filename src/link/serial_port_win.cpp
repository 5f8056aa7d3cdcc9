// Win32 serial backend.
//
// The port is a synchronous (non-overlapped) handle, so every read and write
// waits inside the driver for exactly as long as the COMMTIMEOUTS the link
// set: the driver, not this code, keeps the link's time bounds. Exclusivity is
// share mode 0; Windows refuses a second open of a held COM port with
// ERROR_ACCESS_DENIED, which is therefore reported as InUse rather than as a
// matter of rights. Settings travel to and from the driver's DCB; fields the
// link does not stage keep what the driver last reported.
#include "link/serial_port.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace korvan::link {
namespace {

PortError portErrorFromCode(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return PortError::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return PortError::InUse;
    case ERROR_INVALID_PARAMETER:
    case ERROR_NOT_SUPPORTED:
        return PortError::Unsupported;
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_BAD_COMMAND:
    case ERROR_OPERATION_ABORTED:
    case ERROR_GEN_FAILURE:
        return PortError::Disconnected;
    case ERROR_SEM_TIMEOUT:
        return PortError::TimedOut;
    default:
        return PortError::Other;
    }
}

// The system's own sentence for a code, in the user's language, without the
// line break Windows ends it with; the code itself when there is none.
std::string systemText(DWORD code)
{
    char text[512] {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, sizeof text, nullptr);
    std::string words(text, length);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' '))
        words.pop_back();
    if (words.empty())
        return "system error " + std::to_string(code);
    return words + " (error " + std::to_string(code) + ")";
}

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
        const std::string path = "\\\\.\\" + portName;
        const HANDLE handle
            = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return fail(GetLastError());
        handle_ = handle;
        return true;
    }

    bool isOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }

    void close() override
    {
        if (handle_ == INVALID_HANDLE_VALUE)
            return;
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

    bool purge() override
    {
        return checkOpen() && check(PurgeComm(handle_, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR));
    }

    bool clearEventMask() override { return checkOpen() && check(SetCommMask(handle_, 0)); }

    bool setQueueSizes(std::size_t input, std::size_t output) override
    {
        return checkOpen() && check(SetupComm(handle_, queueSize(input), queueSize(output)));
    }

    bool getSettings(SerialSettings& settings) override
    {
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
        return checkOpen() && check(SetCommTimeouts(handle_, &commTimeouts));
    }

    // A write the driver cut short at its time-out still returns success;
    // the link is told it timed out, as the other backends tell it.
    bool write(std::span<const std::uint8_t> bytes, std::size_t& written) override
    {
        written = 0;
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
        failure_ = { PortError::NotOpen, name_ + ": port is not open" };
        return false;
    }

    bool check(BOOL succeeded) { return succeeded ? true : fail(GetLastError()); }

    bool fail(DWORD code)
    {
        failure_ = { portErrorFromCode(code), name_ + ": " + systemText(code) };
        return false;
    }

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::string name_;
    PortFailure failure_ {};
};

} // namespace

std::unique_ptr<SerialPort> makeSystemSerialPort() { return std::make_unique<WinSerialPort>(); }

} // namespace korvan::link
