// The serial backend where no adapter is needed: ports that cannot be opened
// and a port that never was. What a real port does with its settings and
// transfers is the adapter's to show.
#include "link/adapter_link.h"
#include "link/serial_port.h"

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

// Discovery probes a device without a port name with the empty name.
TEST(WinSerialPort, LinkGivesPortErrorForPortsThatCannotBeOpened)
{
    for (const std::string name : { "COM99", "" }) {
        AdapterLink link;
        EXPECT_EQ(link.OpenCOMP(name, Identify::Yes), LinkPortError) << '"' << name << '"';
        EXPECT_NE(link.portFailure().error, PortError::None) << '"' << name << '"';
        EXPECT_EQ(link.CloseCOMP(), 0);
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
