// The serial backend where no adapter is needed: ports that cannot be opened
// and a port that never was. What a real port does with its settings and
// transfers is the adapter's to show.
#include "link/adapter_link.h"
#include "link/port_failure_win.h"
#include "link/serial_port.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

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
    SerialSettings settings;
    std::uint8_t byte = 0;
    std::size_t count = 7;
    const std::uint8_t request[2] { 0x59, 0 };
    const std::vector<std::pair<const char*, std::function<bool()>>> calls {
        { "purge", [&] { return port->purge(); } },
        { "clearEventMask", [&] { return port->clearEventMask(); } },
        { "setQueueSizes", [&] { return port->setQueueSizes(4096, 300); } },
        { "getSettings", [&] { return port->getSettings(settings); } },
        { "setSettings", [&] { return port->setSettings(settings); } },
        { "setTimeouts", [&] { return port->setTimeouts({}); } },
        { "write", [&] { return port->write(request, count); } },
        { "readByte", [&] { return port->readByte(byte, count); } },
    };
    for (const auto& [name, call] : calls) {
        EXPECT_FALSE(call()) << name;
        EXPECT_EQ(port->lastFailure().error, PortError::NotOpen) << name;
    }
    EXPECT_EQ(count, 0u);
}

} // namespace
} // namespace korvan::link
