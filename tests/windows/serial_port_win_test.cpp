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

TEST(WinSerialPort, MissingPortIsNotFoundAndNamedInTheSystemsWords)
{
    auto port = makeSystemSerialPort();
    EXPECT_FALSE(port->open("COM99"));
    EXPECT_FALSE(port->isOpen());
    const PortFailure& failure = port->lastFailure();
    EXPECT_EQ(failure.error, PortError::NotFound);
    EXPECT_EQ(failure.systemText.rfind("COM99: ", 0), 0u) << failure.systemText;
    EXPECT_GT(failure.systemText.size(), std::string("COM99: ").size()) << failure.systemText;
}

// A name in another script reaches the system whole and comes back whole, as
// UTF-8, in the failure's text.
TEST(WinSerialPort, APortNameInAnyScriptIsOpenedAndNamedAsGiven)
{
    const std::string name = "COM\xc3\x96\xd0\x96\xe2\x82\xac"
                             "99"; // COMÖЖ€99
    auto port = makeSystemSerialPort();
    EXPECT_FALSE(port->open(name));
    EXPECT_EQ(port->lastFailure().error, PortError::NotFound);
    EXPECT_EQ(port->lastFailure().systemText.rfind(name + ": ", 0), 0u) << port->lastFailure().systemText;
}

TEST(WinSerialPortFailure, EachCodeHasItsReasonAndTheSystemsWords)
{
    struct Case {
        DWORD code;
        PortError error;
        std::string start; // what the text begins with after "COM5: "
    };
    for (const Case& c : {
             Case { ERROR_FILE_NOT_FOUND, PortError::NotFound, "" },
             // Windows refuses a COM port that another program holds with "access denied".
             Case { ERROR_ACCESS_DENIED, PortError::InUse, "in use; Windows said: " },
             Case { ERROR_SHARING_VIOLATION, PortError::InUse, "in use; Windows said: " },
             Case { ERROR_GEN_FAILURE, PortError::Disconnected, "" },
             Case { ERROR_SEM_TIMEOUT, PortError::TimedOut, "" },
         }) {
        const PortFailure failure = portFailureOf(c.code, "COM5");
        const std::string code = " (error " + std::to_string(c.code) + ")";
        EXPECT_EQ(failure.error, c.error) << c.code;
        EXPECT_EQ(failure.systemText.rfind("COM5: " + c.start, 0), 0u) << failure.systemText;
        // The system's own sentence stands between the reason and the code.
        EXPECT_GT(failure.systemText.size(), ("COM5: " + c.start + code).size()) << failure.systemText;
        EXPECT_EQ(failure.systemText.substr(failure.systemText.size() - code.size()), code) << failure.systemText;
    }
    EXPECT_EQ(portFailureOf(0x2000'0123, "COM5").systemText, "COM5: system error 536871203");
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

} // namespace
} // namespace korvan::link
