// The serial backend where no adapter is needed: ports that cannot be opened,
// a port that never was, and the line and waits as the driver's DCB and
// COMMTIMEOUTS. What a real port does with them is the adapter's to show.
#include "link/adapter_link.h"
#include "link/line_settings_win.h"
#include "link/port_failure_win.h"
#include "link/serial_port.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace korvan::link {
namespace {

using enum ResultCode;

TEST(WinSerialPort, AMissingPortIsNotFoundInTheSystemsWords)
{
    const std::string otherScript = "COM\xc3\x96\xd0\x96\xe2\x82\xac"
                                    "99"; // COMÖЖ€99
    for (const std::string& name : { std::string("COM99"), otherScript }) {
        auto port = makeSystemSerialPort();
        EXPECT_FALSE(port->open(name));
        EXPECT_FALSE(port->isOpen());
        const PortFailure& failure = port->lastFailure();
        EXPECT_EQ(failure.error, PortError::NotFound) << name;
        EXPECT_EQ(failure.systemCode, static_cast<long>(ERROR_FILE_NOT_FOUND)) << name;
        EXPECT_FALSE(failure.systemWords.empty()) << name;
    }
}

TEST(WinSerialPortFailure, EachCodeHasItsReasonAndTheSystemsWords)
{
    struct Case {
        DWORD code;
        PortError error;
        std::string start; // what the words begin with
    };
    for (const Case& c : {
             Case { ERROR_FILE_NOT_FOUND, PortError::NotFound, "" },
             // Windows refuses a COM port that another program holds with "access denied".
             Case { ERROR_ACCESS_DENIED, PortError::InUse, "in use; Windows said: " },
             Case { ERROR_SHARING_VIOLATION, PortError::InUse, "in use; Windows said: " },
             Case { ERROR_GEN_FAILURE, PortError::Disconnected, "" },
             Case { ERROR_SEM_TIMEOUT, PortError::TimedOut, "" },
         }) {
        const PortFailure failure = portFailureOf(c.code);
        const std::string code = " (error " + std::to_string(c.code) + ")";
        const std::string& words = failure.systemWords;
        EXPECT_EQ(failure.error, c.error) << c.code;
        EXPECT_EQ(failure.systemCode, static_cast<long>(c.code));
        EXPECT_EQ(words.rfind(c.start, 0), 0u) << words;
        // The system's own sentence stands between the reason and the code.
        EXPECT_GT(words.size(), (c.start + code).size()) << words;
        EXPECT_EQ(words.substr(words.size() - code.size()), code) << words;
    }
    EXPECT_EQ(portFailureOf(0x2000'0123).systemWords, "system error 536871203");
}

// Discovery probes a device without a port name with the empty name.
TEST(WinSerialPort, LinkGivesPortErrorForPortsThatCannotBeOpened)
{
    for (const std::string name : { "COM99", "" }) {
        AdapterLink link;
        EXPECT_EQ(link.open(name, Identify::Yes).result, LinkPortError) << '"' << name << '"';
        EXPECT_NE(link.portFailure().error, PortError::None) << '"' << name << '"';
        link.close();
    }
}

TEST(WinSerialPort, EveryCallOnAClosedPortFailsAsNotOpen)
{
    auto port = makeSystemSerialPort();
    port->close();
    std::uint8_t byte = 0;
    std::size_t count = 7;
    const std::uint8_t request[2] { 0x59, 0 };
    const std::vector<std::pair<const char*, std::function<bool()>>> calls {
        { "purge", [&] { return port->purge(); } },
        { "setLine", [&] { return port->setLine({}); } },
        { "setWaits", [&] { return port->setWaits({}); } },
        { "write", [&] { return port->write(request, count); } },
        { "readByte", [&] { return port->readByte(byte, count); } },
    };
    for (const auto& [name, call] : calls) {
        EXPECT_FALSE(call()) << name;
        EXPECT_EQ(port->lastFailure().error, PortError::NotOpen) << name;
    }
    EXPECT_EQ(count, 0u);
}

// The DCB's flag bit-fields as the one word the driver reads after BaudRate.
constexpr std::size_t FlagWordOffset = offsetof(DCB, BaudRate) + sizeof(DWORD);

std::uint32_t flagWordOf(const DCB& dcb)
{
    std::uint32_t word = 0;
    std::memcpy(&word, reinterpret_cast<const unsigned char*>(&dcb) + FlagWordOffset, sizeof word);
    return word;
}

// A port left with every flag set and its own flow-control characters.
DCB leftByAnotherProgram()
{
    DCB dcb {};
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = 9600;
    dcb.ByteSize = 5;
    dcb.Parity = MARKPARITY;
    dcb.StopBits = ONE5STOPBITS;
    const std::uint32_t everyFlag = 0xFFFF'FFFF;
    std::memcpy(reinterpret_cast<unsigned char*>(&dcb) + FlagWordOffset, &everyFlag, sizeof everyFlag);
    dcb.XonLim = 17;
    dcb.XoffLim = 23;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.ErrorChar = '?';
    dcb.EofChar = 0x1A;
    dcb.EvtChar = '\n';
    return dcb;
}

TEST(WinLineSettings, EveryFlagIsWrittenAndTheDriversCharactersKept)
{
    struct Case {
        const char* name;
        LineSettings line;
        BYTE byteSize;
        BYTE parity;
        BYTE stopBits;
        std::uint32_t flags; // fBinary 0x1, fParity 0x2, fOutxCtsFlow 0x4, fDtrControl 0x30,
                             // fOutX 0x100, fInX 0x200, fRtsControl 0x3000
    };
    for (const Case& c : {
             // What the link sets: binary and nothing else, DTR and RTS disabled.
             Case { "adapter line", { .bitsPerSecond = NormalBaud }, 8, NOPARITY, ONESTOPBIT, 0x0001 },
             Case { "DTR and RTS on",
                    { .bitsPerSecond = NormalBaud, .dtrOn = true, .rtsOn = true },
                    8,
                    NOPARITY,
                    ONESTOPBIT,
                    0x1011 },
             Case { "RTS-CTS drives RTS whatever its level",
                    { .bitsPerSecond = 9600, .flowControl = FlowControl::RtsCts, .rtsOn = true },
                    8,
                    NOPARITY,
                    ONESTOPBIT,
                    0x2005 },
             Case { "XON-XOFF both ways",
                    { .bitsPerSecond = 9600, .flowControl = FlowControl::XonXoff },
                    8,
                    NOPARITY,
                    ONESTOPBIT,
                    0x0301 },
             Case { "7O2",
                    { .bitsPerSecond = 9600, .dataBits = 7, .parity = Parity::Odd, .stopBits = StopBits::Two },
                    7,
                    ODDPARITY,
                    TWOSTOPBITS,
                    0x0003 },
             Case {
                 "even parity", { .bitsPerSecond = 9600, .parity = Parity::Even }, 8, EVENPARITY, ONESTOPBIT, 0x0003 },
         }) {
        SCOPED_TRACE(c.name);
        DCB dcb = leftByAnotherProgram();

        putLineSettings(dcb, c.line);

        EXPECT_EQ(dcb.BaudRate, c.line.bitsPerSecond);
        EXPECT_EQ(dcb.ByteSize, c.byteSize);
        EXPECT_EQ(dcb.Parity, c.parity);
        EXPECT_EQ(dcb.StopBits, c.stopBits);
        EXPECT_EQ(flagWordOf(dcb), c.flags) << std::hex << flagWordOf(dcb);
        const DCB found = leftByAnotherProgram();
        EXPECT_EQ(dcb.XonLim, found.XonLim);
        EXPECT_EQ(dcb.XoffLim, found.XoffLim);
        EXPECT_EQ(dcb.XonChar, found.XonChar);
        EXPECT_EQ(dcb.XoffChar, found.XoffChar);
        EXPECT_EQ(dcb.ErrorChar, found.ErrorChar);
        EXPECT_EQ(dcb.EofChar, found.EofChar);
        EXPECT_EQ(dcb.EvtChar, found.EvtChar);
    }
}

TEST(WinLineSettings, WaitsBecomeReadAndWriteTimeOuts)
{
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        PortWaits waits;
        COMMTIMEOUTS expected;
    };
    for (const Case& c : {
             // A byte that is there at once, else the first to arrive, else none after 100 ms.
             Case { "the link's", { milliseconds(100), milliseconds(5) }, { MAXDWORD, MAXDWORD, 100, 5, 0 } },
             Case { "what is left of an exchange",
                    { milliseconds(37), milliseconds(5) },
                    { MAXDWORD, MAXDWORD, 37, 5, 0 } },
             Case { "no wait at all", { milliseconds(0), milliseconds(0) }, { MAXDWORD, 0, 0, 0, 0 } },
             // MAXDWORD in the constant would not be a length at all.
             Case { "beyond a DWORD",
                    { std::chrono::hours(24 * 100), milliseconds(5) },
                    { MAXDWORD, MAXDWORD, MAXDWORD - 1, 5, 0 } },
         }) {
        SCOPED_TRACE(c.name);
        const COMMTIMEOUTS t = commTimeoutsFor(c.waits);
        EXPECT_EQ(t.ReadIntervalTimeout, c.expected.ReadIntervalTimeout);
        EXPECT_EQ(t.ReadTotalTimeoutMultiplier, c.expected.ReadTotalTimeoutMultiplier);
        EXPECT_EQ(t.ReadTotalTimeoutConstant, c.expected.ReadTotalTimeoutConstant);
        EXPECT_EQ(t.WriteTotalTimeoutMultiplier, c.expected.WriteTotalTimeoutMultiplier);
        EXPECT_EQ(t.WriteTotalTimeoutConstant, c.expected.WriteTotalTimeoutConstant);
    }
}

} // namespace
} // namespace korvan::link
