// Discovery from end to end: a device tree in the kernel's shape whose
// adapter tty node is the simulated adapter's pseudo-terminal.
#include "link/adapter_link.h"
#include "core/identification.h"
#include "sim/simulated_adapter.h"
#include "discovery/sysfs/sysfs_device_registry.h"
#include "support/sysfs_fixture.h"

#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(Variants, DiscoveryOnPty, ::testing::ValuesIn(variants),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvan::discovery
