// Discovery from end to end: a device tree in the kernel's shape whose
// adapter tty node is the simulated adapter's pseudo-terminal.
#include "link/adapter_link.h"
#include "core/identification.h"
#include "sim/simulated_adapter.h"
#include "discovery/sysfs/sysfs_device_registry.h"
#include "support/sysfs_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace korvan::discovery {
namespace {

using fixture::SysfsFixture;
using sim::SimulatedAdapter;

struct Variant {
    const char* name;
    std::string tty;
    void (*build)(SysfsFixture&);
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const Variant& c, std::ostream* os) { *os << c.name; }

const Variant variants[] {
    { "Bridge", "ttyUSB0",
      [](SysfsFixture& sys) {
          sys.addUsbDevice({ .sysName = "1-2", .idVendor = "0403", .idProduct = "6001", .serial = "KV01" });
          sys.addPortTty("1-2", 0, "ttyUSB0");
      } },
    { "Hub", "ttyACM0",
      [](SysfsFixture& sys) {
          sys.addUsbDevice({ .sysName = "1-1", .idVendor = "1a86", .idProduct = "8091", .deviceClass = "09" });
          sys.addUsbDevice({ .sysName = "1-1.1",
                             .idVendor = "1a86",
                             .idProduct = "55d3",
                             .deviceClass = "02",
                             .interfaceCount = 2 });
          sys.addInterfaceTty("1-1.1", 0, "ttyACM0");
          sys.addUsbDevice({ .sysName = "1-1.2", .idVendor = "1a86", .idProduct = "55d2", .interfaceCount = 4 });
          sys.addInterfaceTty("1-1.2", 0, "ttyVND0");
          sys.addInterfaceTty("1-1.2", 2, "ttyVND1");
      } },
};

class DiscoveryOnPty : public ::testing::TestWithParam<Variant> {
protected:
    // The adapter's tty node leads to the simulator; the other ttys lead
    // nowhere, so a probe of the wrong port would fail the test.
    std::string plugIn(const SimulatedAdapter& adapter)
    {
        GetParam().build(sys);
        const auto node = sys.devRoot() / GetParam().tty;
        std::filesystem::create_symlink(adapter.slavePath(), node);
        return node.string();
    }

    SysfsFixture sys;
};

TEST_P(DiscoveryOnPty, FindsTheAdapterAndLeavesItsLineState)
{
    SimulatedAdapter adapter({ .firmware = 0x1234, .mask = 0x2A });
    const std::string port = plugIn(adapter);
    SysfsDeviceRegistry registry(sys.sysRoot(), sys.devRoot());
    link::AdapterLink link;

    const core::Identification found = core::identifyBySearch(registry, link);

    EXPECT_EQ(found.result, link::ResultCode::LinkOk);
    EXPECT_EQ(found.port, port);
    EXPECT_EQ(found.firmware, 0x1234);
    EXPECT_EQ(found.lineState, 0x2A);
}

TEST_P(DiscoveryOnPty, NamesThePortOfASilentAdapter)
{
    SimulatedAdapter adapter({ .speeds = {} });
    const std::string port = plugIn(adapter);
    SysfsDeviceRegistry registry(sys.sysRoot(), sys.devRoot());
    link::AdapterLink link;

    const core::Identification found = core::identifyBySearch(registry, link);

    EXPECT_EQ(found.result, link::ResultCode::LinkNoAnswer);
    EXPECT_EQ(found.port, port);
    EXPECT_EQ(found.firmware, 0);
}

// Four bridge adapters plugged in, probed in the order of their places.
class ManyCandidates : public ::testing::Test {
protected:
    void plugIn(const std::vector<const SimulatedAdapter*>& adapters)
    {
        for (std::size_t i = 0; i < adapters.size(); ++i) {
            const std::string place = "1-" + std::to_string(i + 1);
            const std::string tty = "ttyUSB" + std::to_string(i);
            sys.addUsbDevice(
                { .sysName = place, .idVendor = "0403", .idProduct = "6001", .serial = "KV0" + std::to_string(i + 1) });
            sys.addPortTty(place, 0, tty);
            std::filesystem::create_symlink(adapters[i]->slavePath(), sys.devRoot() / tty);
        }
    }

    SysfsFixture sys;
};

// Probed one after another, three silent candidates before the adapter cost
// three silent probes; probed at once, about one.
TEST_F(ManyCandidates, SilentCandidatesBeforeTheAdapterCostAboutOneSilentProbe)
{
    const sim::AdapterBehaviour mute { .speeds = {} };
    SimulatedAdapter first(mute), second(mute), third(mute);
    SimulatedAdapter adapter({ .firmware = 0x2000, .mask = 0x05 });
    plugIn({ &first, &second, &third, &adapter });
    SysfsDeviceRegistry registry(sys.sysRoot(), sys.devRoot());
    link::AdapterLink link;

    const auto start = std::chrono::steady_clock::now();
    const core::Identification found = core::identifyBySearch(registry, link);
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(found.result, link::ResultCode::LinkOk);
    EXPECT_EQ(found.port, (sys.devRoot() / "ttyUSB3").string());
    EXPECT_EQ(found.lineState, 0x05);
    EXPECT_LT(took, std::chrono::milliseconds(2400)) << "a silent probe takes 1.2 s";
}

// Probes after the one found are no longer needed and are stopped at their next read.
TEST_F(ManyCandidates, SilentCandidatesAfterTheAdapterAreNotWaitedFor)
{
    const sim::AdapterBehaviour mute { .speeds = {} };
    SimulatedAdapter adapter, first(mute), second(mute), third(mute);
    plugIn({ &adapter, &first, &second, &third });
    SysfsDeviceRegistry registry(sys.sysRoot(), sys.devRoot());
    link::AdapterLink link;

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(core::identifyBySearch(registry, link).result, link::ResultCode::LinkOk);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(800));
}

// Two adapters answer: the first in the walk's order is the one found, and
// its port is the one kept open for the caller, whichever probe ended first.
TEST_F(ManyCandidates, TheFirstInTheWalksOrderThatAnswersWins)
{
    SimulatedAdapter silent({ .speeds = {} });
    SimulatedAdapter slow({ .firmware = 0x1111, .byteDelay = std::chrono::milliseconds(20) });
    SimulatedAdapter fast({ .firmware = 0x2222 });
    SimulatedAdapter unasked({ .firmware = 0x3333 });
    plugIn({ &silent, &slow, &fast, &unasked });
    SysfsDeviceRegistry registry(sys.sysRoot(), sys.devRoot());
    link::AdapterLink link;

    const core::Identification found = core::identifyBySearch(registry, link, core::AfterProbe::KeepOpen);

    EXPECT_EQ(found.result, link::ResultCode::LinkOk);
    EXPECT_EQ(found.firmware, 0x1111);
    EXPECT_EQ(found.port, (sys.devRoot() / "ttyUSB1").string());
    EXPECT_TRUE(link.exchange(link::Frame(link::CmdReadPins))) << "the winner's port is open on the caller's link";
    const std::size_t before = slow.frames().size();
    link.close();
    EXPECT_EQ(before, 3u) << "identify, read pins, read pins";
}

INSTANTIATE_TEST_SUITE_P(Variants, DiscoveryOnPty, ::testing::ValuesIn(variants),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvan::discovery
