// Device trees of the adapters and of everything around them, each with the
// names Windows would list and the ports their COM-port keys lead to.
#include "discovery/adapter_selector.h"
#include "discovery/device_key_path.h"
#include "discovery/sysfs/sysfs_device_registry.h"
#include "support/pty_pair.h"
#include "support/sysfs_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

namespace korvan::discovery {
namespace {

namespace fs = std::filesystem;
using fixture::SysfsFixture;

const std::string Usb = "{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
const std::string Hub = "{f18a0e88-c30c-11d0-8815-00a0c906bed8}";
const std::string Com = "{86e0d1e0-8089-11d0-9ce4-08003e301f73}";

struct Scenario {
    std::string title;
    std::function<void(SysfsFixture&)> build;
    std::vector<std::string> names;                         // in list order
    std::vector<std::pair<std::string, std::string>> ports; // COM-port name, tty
};

std::string keyOf(const std::string& deviceName)
{
    return DeviceKeyPath(deviceName) + std::string(DeviceParametersKey);
}

// Reads the list the way the walk does: names up to the first empty one.
std::vector<std::string> namesIn(const std::string& list)
{
    std::vector<std::string> names;
    for (const char* name = list.c_str(); *name; name += names.back().size() + 1)
        names.emplace_back(name);
    return names;
}

std::string listOf(const std::vector<std::string>& names)
{
    std::string list;
    for (const auto& name : names)
        list += name + '\0';
    return list + '\0';
}

void addBridgeAdapter(SysfsFixture& sys, const std::string& sysName, const std::string& tty, const char* serial)
{
    sys.addUsbDevice({ .sysName = sysName, .idVendor = "0403", .idProduct = "6001", .serial = serial });
    sys.addPortTty(sysName, 0, tty);
}

void addHubAdapter(SysfsFixture& sys, const std::string& compositeClass)
{
    sys.addUsbDevice({ .sysName = "1-1", .idVendor = "1a86", .idProduct = "8091", .deviceClass = "09" });
    sys.addUsbDevice({ .sysName = "1-1.1",
                       .idVendor = "1a86",
                       .idProduct = "55d3",
                       .deviceClass = "02",
                       .interfaceCount = 2,
                       .serial = "5543012345" });
    sys.addInterfaceTty("1-1.1", 0, "ttyACM0");
    const bool associated = compositeClass == "ef";
    sys.addUsbDevice({ .sysName = "1-1.2",
                       .idVendor = "1a86",
                       .idProduct = "55d2",
                       .deviceClass = compositeClass,
                       .deviceSubClass = associated ? "02" : "00",
                       .deviceProtocol = associated ? "01" : "00",
                       .interfaceCount = 4 });
    sys.addInterfaceTty("1-1.2", 0, "ttyVND0");
    sys.addInterfaceTty("1-1.2", 2, "ttyVND1");
}

const Scenario hubAdapterScenario(const std::string& title, const std::string& compositeClass)
{
    return { title,
             [compositeClass](SysfsFixture& sys) { addHubAdapter(sys, compositeClass); },
             { "USB#VID_1A86&PID_55D2#1&1.2#" + Usb, "USB#VID_1A86&PID_55D3#5543012345#" + Usb,
               "USB#VID_1A86&PID_8091#1&1#" + Usb, "USB#VID_1A86&PID_8091#1&1#" + Hub,
               "USB#VID_1A86&PID_55D2&MI_00#1&1.2#" + Com, "USB#VID_1A86&PID_55D2&MI_02#1&1.2#" + Com,
               "USB#VID_1A86&PID_55D3#5543012345#" + Com },
             { { "USB#VID_1A86&PID_55D2&MI_00#1&1.2#" + Com, "ttyVND0" },
               { "USB#VID_1A86&PID_55D2&MI_02#1&1.2#" + Com, "ttyVND1" },
               { "USB#VID_1A86&PID_55D3#5543012345#" + Com, "ttyACM0" } } };
}

const std::vector<Scenario> scenarios = {
    { "BridgeAdapter",
      [](SysfsFixture& sys) { addBridgeAdapter(sys, "1-1", "ttyUSB0", "A50285BI"); },
      { "USB#VID_0403&PID_6001#A50285BI#" + Usb, "USBSERIAL#VID_0403+PID_6001+A50285BI#0000#" + Com },
      { { "USBSERIAL#VID_0403+PID_6001+A50285BI#0000#" + Com, "ttyUSB0" } } },

    hubAdapterScenario("HubAdapterWithInterfaceAssociation", "ef"),
    hubAdapterScenario("HubAdapterWithPerInterfaceClass", "00"),

    { "NoiseAroundNoAdapter",
      [](SysfsFixture& sys) {
          sys.addUsbDevice({ .sysName = "usb1", .idVendor = "1d6b", .idProduct = "0002", .deviceClass = "09" });
          sys.addPlatformTty("ttyS0");
          sys.addVirtualTty("tty1");
          sys.addLoopingTty("ttyLOOP");
          sys.addUsbDevice({ .sysName = "1-2", .idVendor = "067b", .idProduct = "2303" });
          sys.addPortTty("1-2", 0, "ttyUSB1");
          sys.addUsbDevice({ .sysName = "1-3", .idVendor = "046d", .idProduct = "c077" });
          sys.addUsbDevice({ .sysName = "1-4", .idVendor = "0403", .idProduct = "6001", .configured = false });
          sys.addPortTty("1-4", 0, "ttyUSB2");
      },
      { "USB#VID_046D&PID_C077#1&3#" + Usb, "USB#VID_067B&PID_2303#1&2#" + Usb, "USB#VID_1D6B&PID_0002#usb1#" + Usb,
        "USB#VID_1D6B&PID_0002#usb1#" + Hub, "USB#VID_067B&PID_2303#1&2#" + Com },
      { { "USB#VID_067B&PID_2303#1&2#" + Com, "ttyUSB1" } } },

    // Clones share serials and some serials would break the key: both fall
    // back to the place on the bus so that every port stays reachable.
    { "SerialsUnfitForAName",
      [](SysfsFixture& sys) {
          addBridgeAdapter(sys, "1-1", "ttyUSB0", "A50285BI");
          addBridgeAdapter(sys, "1-2", "ttyUSB1", "A50285BI");
          sys.addUsbDevice({ .sysName = "1-3", .idVendor = "067b", .idProduct = "2303", .serial = "AB#{12}" });
          sys.addPortTty("1-3", 0, "ttyUSB2");
      },
      { "USB#VID_0403&PID_6001#1&1#" + Usb, "USB#VID_0403&PID_6001#1&2#" + Usb, "USB#VID_067B&PID_2303#1&3#" + Usb,
        "USB#VID_067B&PID_2303#1&3#" + Com, "USBSERIAL#VID_0403+PID_6001+1&1#0000#" + Com,
        "USBSERIAL#VID_0403+PID_6001+1&2#0000#" + Com },
      { { "USB#VID_067B&PID_2303#1&3#" + Com, "ttyUSB2" },
        { "USBSERIAL#VID_0403+PID_6001+1&1#0000#" + Com, "ttyUSB0" },
        { "USBSERIAL#VID_0403+PID_6001+1&2#0000#" + Com, "ttyUSB1" } } },

    // A serial spelling the ids discovery looks for must not make a
    // candidate of an unrelated device.
    { "SerialsSpellingAdapterIds",
      [](SysfsFixture& sys) {
          sys.addUsbDevice(
              { .sysName = "1-1", .idVendor = "067b", .idProduct = "2303", .serial = "VID_0403+PID_6001" });
          sys.addPortTty("1-1", 0, "ttyUSB0");
          sys.addUsbDevice(
              { .sysName = "1-2", .idVendor = "10c4", .idProduct = "ea60", .serial = "VID_1A86&PID_55D3" });
          sys.addPortTty("1-2", 0, "ttyUSB1");
      },
      { "USB#VID_067B&PID_2303#1&1#" + Usb, "USB#VID_10C4&PID_EA60#1&2#" + Usb, "USB#VID_067B&PID_2303#1&1#" + Com,
        "USB#VID_10C4&PID_EA60#1&2#" + Com },
      { { "USB#VID_067B&PID_2303#1&1#" + Com, "ttyUSB0" }, { "USB#VID_10C4&PID_EA60#1&2#" + Com, "ttyUSB1" } } },

    // Every tty is reachable: two interfaces of a device not split into
    // them, and two ports on one interface of a composite device.
    { "SeveralTtysOnOneDevice",
      [](SysfsFixture& sys) {
          sys.addUsbDevice({ .sysName = "1-1",
                             .idVendor = "067b",
                             .idProduct = "2304",
                             .deviceClass = "ff",
                             .interfaceCount = 2,
                             .serial = "PL1" });
          sys.addInterfaceTty("1-1", 0, "ttyUSB0");
          sys.addInterfaceTty("1-1", 1, "ttyUSB1");
          sys.addUsbDevice({ .sysName = "1-2", .idVendor = "0403", .idProduct = "6001", .interfaceCount = 1 });
          sys.addPortTty("1-2", 0, "ttyUSB2");
          sys.addPortTty("1-2", 0, "ttyUSB3");
      },
      { "USB#VID_0403&PID_6001#1&2#" + Usb, "USB#VID_067B&PID_2304#PL1#" + Usb, "USB#VID_067B&PID_2304#PL1&0#" + Com,
        "USB#VID_067B&PID_2304#PL1&1#" + Com, "USBSERIAL#VID_0403+PID_6001+1&2&0#0000#" + Com,
        "USBSERIAL#VID_0403+PID_6001+1&2&1#0000#" + Com },
      { { "USB#VID_067B&PID_2304#PL1&0#" + Com, "ttyUSB0" },
        { "USB#VID_067B&PID_2304#PL1&1#" + Com, "ttyUSB1" },
        { "USBSERIAL#VID_0403+PID_6001+1&2&0#0000#" + Com, "ttyUSB2" },
        { "USBSERIAL#VID_0403+PID_6001+1&2&1#0000#" + Com, "ttyUSB3" } } },

    { "EmptyTree", [](SysfsFixture&) {}, {}, {} },
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.title; }

class SysfsScenarioTest : public ::testing::TestWithParam<Scenario> { };

TEST_P(SysfsScenarioTest, ListsNamesAndLeadsKeysToPorts)
{
    const Scenario& scenario = GetParam();
    SysfsFixture sys;
    scenario.build(sys);
    const SysfsDeviceRegistry registry(sys.sysRoot(), sys.devRoot());

    const std::string list = registry.deviceNameList();
    EXPECT_EQ(namesIn(list), scenario.names);
    EXPECT_EQ(list, listOf(scenario.names));

    for (const auto& [name, tty] : scenario.ports)
        EXPECT_EQ(registry.readPortName(keyOf(name)), (sys.devRoot() / tty).string()) << name;
}

INSTANTIATE_TEST_SUITE_P(Trees, SysfsScenarioTest, ::testing::ValuesIn(scenarios),
                         [](const auto& info) { return info.param.title; });

TEST(SysfsDeviceRegistryTest, KeysWithoutAPortHaveNoPortName)
{
    SysfsFixture sys;
    addHubAdapter(sys, "ef");
    const SysfsDeviceRegistry registry(sys.sysRoot(), sys.devRoot());

    EXPECT_EQ(registry.readPortName(keyOf("USB#VID_1A86&PID_8091#1&1#" + Hub)), std::nullopt);
    EXPECT_EQ(registry.readPortName(keyOf("USB#VID_1A86&PID_55D2#1&1.2#" + Usb)), std::nullopt);
    EXPECT_EQ(registry.readPortName(DeviceKeyPath("USB#VID_1A86&PID_55D3#5543012345#" + Com)), std::nullopt);
}

TEST(SysfsDeviceRegistryTest, PortNamesAreCharacterDevicesInsideTheDeviceFolder)
{
    SysfsFixture sys;
    // A pty slave stands in for a serial device node: a real character device
    // that a test may create.
    const testing::PtyPair pty;
    const fs::path dev = sys.devRoot();
    const fs::path slave = pty.slavePath();
    fs::create_symlink(slave, dev / "ttyPTY");
    fs::create_directories(dev / "serial/by-id");
    fs::create_symlink(slave, dev / "serial/by-id/adapter");
    std::ofstream(dev / "plain") << "not a device\n";
    fs::create_directories(sys.root() / "outside");
    fs::create_symlink(slave, sys.root() / "outside/ttyPTY");
    fs::create_directories(dev.string() + "2");
    fs::create_symlink(slave, dev.string() + "2/ttyPTY");
    const SysfsDeviceRegistry registry(sys.sysRoot(), dev);

    const std::vector<std::pair<std::string, bool>> cases = {
        { (dev / "ttyPTY").string(), true },
        { (dev / "serial/by-id/adapter").string(), true },
        { (dev / "plain").string(), false },
        { (dev / "missing").string(), false },
        { dev.string(), false },
        { slave.string(), false },
        { (dev / "../outside/ttyPTY").string(), false },
        { dev.string() + "2/ttyPTY", false },
        { "ttyPTY", false },
        { "", false },
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(registry.isPortName(value), expected) << value;
}

// Each candidate carries its device's serial number as the kernel reports it
// (clones sharing one included) and its place on the bus; a selector picks
// by either.
TEST(SysfsDeviceRegistryTest, CandidatesCarryTheDevicesSerialAndPlace)
{
    SysfsFixture sys;
    addBridgeAdapter(sys, "1-2", "ttyUSB0", "A600XYZ");
    addBridgeAdapter(sys, "1-3.4", "ttyUSB1", "CLONE");
    addBridgeAdapter(sys, "1-3.5", "ttyUSB2", "CLONE");
    sys.addUsbDevice({ .sysName = "2-1", .idVendor = "0403", .idProduct = "6001" });
    sys.addPortTty("2-1", 0, "ttyUSB3");
    addHubAdapter(sys, "ef");
    const SysfsDeviceRegistry registry(sys.sysRoot(), sys.devRoot());

    std::vector<std::pair<std::string, std::string>> identities;
    for (const Candidate& candidate : findCandidates(registry))
        identities.emplace_back(candidate.serial, candidate.location);
    const std::vector<std::pair<std::string, std::string>> expected {
        { "CLONE", "1-3.4" }, { "CLONE", "1-3.5" }, { "", "2-1" }, { "A600XYZ", "1-2" }, { "5543012345", "1-1.1" },
    };
    EXPECT_EQ(identities, expected);

    const std::pair<const char*, std::vector<std::string>> selections[] {
        { "serial:A600XYZ", { "1-2" } }, { "serial:CLONE", { "1-3.4", "1-3.5" } }, { "usb:1-3.5", { "1-3.5" } },
        { "usb:1-1.1", { "1-1.1" } },    { "serial:5543012345", { "1-1.1" } },     { "usb:1-3", {} },
        { "serial:NONE", {} },
    };
    for (const auto& [text, places] : selections) {
        std::vector<std::string> matched;
        for (const Candidate& candidate : matchingCandidates(registry, *parseAdapterSelector(text)))
            matched.push_back(candidate.location);
        EXPECT_EQ(matched, places) << text;
    }
}

} // namespace
} // namespace korvan::discovery
