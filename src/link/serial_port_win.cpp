// Win32 serial backend.
//
// The port is a synchronous (non-overlapped) handle, so every read and write
// waits inside the driver for exactly as long as the COMMTIMEOUTS the link
// set: the driver, not this code, keeps the link's time bounds. Exclusivity is
// share mode 0; Windows refuses a second open of a held COM port with
// ERROR_ACCESS_DENIED, which is therefore reported as InUse rather than as a
// matter of rights (port_failure_win.h). The line and the waits become the
// driver's DCB and COMMTIMEOUTS (line_settings_win.h). The DCB and time-outs
// found at the open are put back at the close, and the port is recorded so
// that a console stop event puts them back too (open_port_record_win.h). The
// name is opened through the wide API, so a port name in any script reaches
// the system as it was given.
#include "link/line_settings_win.h"
#include "link/open_port_record_win.h"
#include "link/port_failure_win.h"
#include "link/serial_port.h"
#include "text/wide_text.h"

#include <utility>

namespace korvan::link {
namespace {

// Room for many replies coming in, and for a whole request of up to
// MaxFrameLength (257) bytes going out.
constexpr DWORD InputQueueSize = 4096;
constexpr DWORD OutputQueueSize = 300;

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
        configured_ = false;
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

    // The first line set after an open also stops line-event watching and
    // sizes the driver's queues, steps only this system has. Doing them here
    // rather than in open keeps a device that fails them what any failure
    // after the open is: the adapter gone, not a port that would not open.
    bool setLine(const LineSettings& line) override
    {
        const PortUse use;
        if (!checkOpen())
            return false;
        if (!configured_) {
            if (!check(SetCommMask(handle_, 0)) || !check(SetupComm(handle_, InputQueueSize, OutputQueueSize)))
                return false;
            configured_ = true;
        }
        // Read afresh so that the fields LineSettings has no word for stay the driver's.
        DCB dcb {};
        if (!readState(dcb))
            return false;
        putLineSettings(dcb, line);
        return check(SetCommState(handle_, &dcb));
    }

    bool setWaits(const PortWaits& waits) override
    {
        COMMTIMEOUTS commTimeouts = commTimeoutsFor(waits);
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
    bool configured_ = false; // event mask and queue sizes set since the open
    int record_ = -1;         // the port's slot in the record of open ports
    HeldPortState found_ {};
    std::string name_;
    PortFailure failure_ {};
};

} // namespace

std::unique_ptr<SerialPort> makeSystemSerialPort() { return std::make_unique<WinSerialPort>(); }

} // namespace korvan::link
