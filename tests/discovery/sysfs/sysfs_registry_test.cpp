// Device trees of the adapters and of everything around them, each with the
// records Linux lists for them and the ports those records name.
#include "discovery/adapter_selector.h"
#include "discovery/discovery.h"
#include "discovery/sysfs/sysfs_device_registry.h"
#include "support/pty_pair.h"
#include "support/sysfs_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

namespace korvan::discovery {
namespace {

namespace fs = std::filesystem;
using fixture::SysfsFixture;

// One line per record, so a table shows what a tree lists at a glance.
std::string describe(const DeviceRecord& record, const fs::path& devRoot)
{
    // Indexed by the number of the DeviceKind, so the words must keep the enum's order, and a new
    // kind needs a word here or the lookup runs past the array.
    static const char* const kinds[] = { "device", "hub", "port" };
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", record.vendorId, record.productId);
    std::string text = std::string(kinds[static_cast<int>(record.kind)]) + " " + ids;
    // Asks whether an interface is present, not whether it is nonzero: interface 0 must still
    // print as "if0".
    if (record.interface)
        text += " if" + std::to_string(*record.interface);
    if (!record.serial.empty())
        text += " serial " + record.serial;
    text += " at " + record.location;
    // The path is cut down to the part below devRoot, so the tables need not know where the
    // fixture put its tree. The cut is purely textual: a node linked to /dev/null still shows as
    // its tty name.
    if (record.kind == DeviceKind::SerialPort)
        text += " -> " + (record.port.empty() ? "none" : fs::path(record.port).lexically_relative(devRoot).string());
    return text;
}

std::vector<std::string> describeAll(const SysfsDeviceRegistry& registry, const fs::path& devRoot)
{
    std::vector<std::string> lines;
    for (const DeviceRecord& record : registry.devices())
        lines.push_back(describe(record, devRoot));
    return lines;
}

// A device node for the tty: a link to a character device the test may use.
void addNode(SysfsFixture& sys, const std::string& tty) { fs::create_symlink("/dev/null", sys.devRoot() / tty); }

// The node is made along with the tty, because a port without one is listed as "-> none".
void addBridgeAdapter(SysfsFixture& sys, const std::string& sysName, const std::string& tty, const char* serial)
{
    sys.addUsbDevice({ .sysName = sysName, .idVendor = "0403", .idProduct = "6001", .serial = serial });
    sys.addPortTty(sysName, 0, tty);
    addNode(sys, tty);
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
    // In USB, class ef with subclass 02 and protocol 01 announces interface associations, while 00
    // leaves the class to each interface. The three values therefore change together.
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
    for (const char* tty : { "ttyACM0", "ttyVND0", "ttyVND1" })
        addNode(sys, tty);
}

// The title doubles as the test's name, so it must be unique and hold only characters GoogleTest
// accepts there, with no spaces or hyphens.
struct Scenario {
    std::string title;
    std::function<void(SysfsFixture&)> build;
    std::vector<std::string> records; // as describe() gives them, in list order
};

// GoogleTest finds this through the argument's type, so it has to stay in the namespace of
// Scenario.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.title; }

// Must be defined before the scenarios, which copy it while the file's globals are initialised in
// order of definition. The hub appears twice, once as a device and once as a hub.
const std::vector<std::string> hubAdapterRecords {
    "device 1a86:8091 at 1-1",
    "hub 1a86:8091 at 1-1",
    "device 1a86:55d3 serial 5543012345 at 1-1.1",
    "port 1a86:55d3 serial 5543012345 at 1-1.1 -> ttyACM0",
    "device 1a86:55d2 at 1-1.2",
    "port 1a86:55d2 if0 at 1-1.2 -> ttyVND0",
    "port 1a86:55d2 if2 at 1-1.2 -> ttyVND1",
};

const std::vector<Scenario> scenarios = {
    { "BridgeAdapter",
      [](SysfsFixture& sys) { addBridgeAdapter(sys, "1-1", "ttyUSB0", "A50285BI"); },
      { "device 0403:6001 serial A50285BI at 1-1", "port 0403:6001 serial A50285BI at 1-1 -> ttyUSB0" } },

    { "HubAdapterWithInterfaceAssociation", [](SysfsFixture& sys) { addHubAdapter(sys, "ef"); }, hubAdapterRecords },
    { "HubAdapterWithPerInterfaceClass", [](SysfsFixture& sys) { addHubAdapter(sys, "00"); }, hubAdapterRecords },

    // Consoles, pseudo-terminals, a tty whose link loops, a device that is
    // not configured and a port without a node: listed as far as the kernel
    // tells of them, never a port that cannot be opened.
    { "NoiseAroundNoAdapter",
      [](SysfsFixture& sys) {
          sys.addUsbDevice({ .sysName = "usb1", .idVendor = "1d6b", .idProduct = "0002", .deviceClass = "09" });
          sys.addPlatformTty("ttyS0");
          sys.addVirtualTty("tty1");
          sys.addLoopingTty("ttyLOOP");
          sys.addUsbDevice({ .sysName = "1-2", .idVendor = "067b", .idProduct = "2303" });
          // This tty gets no node, hence the "-> none" in the expected record.
          sys.addPortTty("1-2", 0, "ttyUSB1");
          sys.addUsbDevice({ .sysName = "1-3", .idVendor = "046d", .idProduct = "c077" });
          // It has a tty and, below, a node as well, so its absence from the expected records
          // rests on the missing configuration alone.
          sys.addUsbDevice({ .sysName = "1-4", .idVendor = "0403", .idProduct = "6001", .configured = false });
          sys.addPortTty("1-4", 0, "ttyUSB2");
          addNode(sys, "ttyUSB2");
      },
      { "device 067b:2303 at 1-2", "port 067b:2303 at 1-2 -> none", "device 046d:c077 at 1-3",
        "device 1d6b:0002 at usb1", "hub 1d6b:0002 at usb1" } },

    // A device taken whole lists its ttys without an interface, one split
    // into its interfaces with theirs; several ttys on one are all listed.
    { "SeveralTtysOnOneDevice",
      [](SysfsFixture& sys) {
          sys.addUsbDevice({ .sysName = "1-1",
                             .idVendor = "067b",
                             .idProduct = "2304",
                             .deviceClass = "ff",
                             .interfaceCount = 2,
                             .serial = "PL1" });
          // Added in reverse, as are ttyUSB3 and ttyUSB2 below, so the expected order cannot come
          // from the order of creation.
          sys.addInterfaceTty("1-1", 1, "ttyUSB1");
          sys.addInterfaceTty("1-1", 0, "ttyUSB0");
          sys.addUsbDevice({ .sysName = "1-2", .idVendor = "0403", .idProduct = "6010", .interfaceCount = 2 });
          sys.addPortTty("1-2", 0, "ttyUSB3");
          sys.addPortTty("1-2", 0, "ttyUSB2");
          sys.addPortTty("1-2", 1, "ttyUSB4");
          for (const char* tty : { "ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyUSB3", "ttyUSB4" })
              addNode(sys, tty);
      },
      { "device 067b:2304 serial PL1 at 1-1", "port 067b:2304 serial PL1 at 1-1 -> ttyUSB0",
        "port 067b:2304 serial PL1 at 1-1 -> ttyUSB1", "device 0403:6010 at 1-2",
        "port 0403:6010 if0 at 1-2 -> ttyUSB2", "port 0403:6010 if0 at 1-2 -> ttyUSB3",
        "port 0403:6010 if1 at 1-2 -> ttyUSB4" } },

    { "EmptyTree", [](SysfsFixture&) {}, {} },
};

class SysfsScenarioTest : public ::testing::TestWithParam<Scenario> { };

// Each scenario gets a fixture of its own, so no tree sees another's devices. Whole lists are
// compared: a surplus record or a changed order fails as much as a missing one.
TEST_P(SysfsScenarioTest, ListsTheRecordsOfTheTree)
{
    const Scenario& scenario = GetParam();
    SysfsFixture sys;
    scenario.build(sys);
    const SysfsDeviceRegistry registry(sys.sysRoot(), sys.devRoot());

    EXPECT_EQ(describeAll(registry, sys.devRoot()), scenario.records);
}

INSTANTIATE_TEST_SUITE_P(Trees, SysfsScenarioTest, ::testing::ValuesIn(scenarios),
                         [](const auto& info) { return info.param.title; });

TEST(SysfsDeviceRegistryTest, PortNamesAreCharacterDevicesInsideTheDeviceFolder)
{
    SysfsFixture sys;
    // A pty slave stands in for a serial device node: a real character device
    // that a test may create.
    const testing::PtyPair pty;
    const fs::path dev = sys.devRoot();
    const fs::path slave = pty.slavePath();
    fs::create_symlink(slave, dev / "ttyPTY");
    // A link in a subfolder counts as well, not just names directly under the device folder.
    fs::create_directories(dev / "serial/by-id");
    fs::create_symlink(slave, dev / "serial/by-id/adapter");
    std::ofstream(dev / "plain") << "not a device\n";
    fs::create_directories(sys.root() / "outside");
    // A real character device reached through "..": the name begins with the device folder's path
    // but leads out of it, so only its place can refuse it.
    fs::create_symlink(slave, sys.root() / "outside/ttyPTY");
    // A sibling whose path is the device folder's plus "2". A check that merely compared leading
    // text would take its ttyPTY for one inside.
    fs::create_directories(dev.string() + "2");
    fs::create_symlink(slave, dev.string() + "2/ttyPTY");
    const SysfsDeviceRegistry registry(sys.sysRoot(), dev);

    // The name decides the place, not what a link resolves to: dev/ttyPTY passes although the
    // slave lies elsewhere, while the slave's own path is refused. The folder itself is no
    // character device, and a relative name is not completed.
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
// by either. Bridge adapters come in the order of their places.
TEST(SysfsDeviceRegistryTest, CandidatesCarryTheDevicesSerialAndPlace)
{
    SysfsFixture sys;
    // Plugged in out of order (1-3.5, 1-2, 1-3.4), so the sorted places expected below have to
    // come from the search.
    addBridgeAdapter(sys, "1-3.5", "ttyUSB2", "CLONE");
    addBridgeAdapter(sys, "1-2", "ttyUSB0", "A600XYZ");
    addBridgeAdapter(sys, "1-3.4", "ttyUSB1", "CLONE");
    // No serial and no node for its tty, yet it is still expected as a candidate, with an empty
    // serial.
    sys.addUsbDevice({ .sysName = "2-1", .idVendor = "0403", .idProduct = "6001" });
    sys.addPortTty("2-1", 0, "ttyUSB3");
    // Adds three ttys but only one candidate, 1-1.1. It comes after the bridges even though its
    // place would sort before 1-2.
    addHubAdapter(sys, "ef");
    const SysfsDeviceRegistry registry(sys.sysRoot(), sys.devRoot());

    std::vector<std::pair<std::string, std::string>> identities;
    for (const Candidate& candidate : findCandidates(registry))
        identities.emplace_back(candidate.serial, candidate.location);
    const std::vector<std::pair<std::string, std::string>> expected {
        { "A600XYZ", "1-2" }, { "CLONE", "1-3.4" }, { "CLONE", "1-3.5" }, { "", "2-1" }, { "5543012345", "1-1.1" },
    };
    EXPECT_EQ(identities, expected);

    // A place must match in full: "usb:1-3" picks nothing although 1-3.4 and 1-3.5 begin with it.
    // A shared serial picks both clones.
    const std::pair<const char*, std::vector<std::string>> selections[] {
        { "serial:A600XYZ", { "1-2" } }, { "serial:CLONE", { "1-3.4", "1-3.5" } }, { "usb:1-3.5", { "1-3.5" } },
        { "usb:1-1.1", { "1-1.1" } },    { "serial:5543012345", { "1-1.1" } },     { "usb:1-3", {} },
        { "serial:NONE", {} },
    };
    for (const auto& [text, places] : selections) {
        std::vector<std::string> matched;
        // The parsed selector is dereferenced unchecked, so each text in the table has to be well
        // formed; "serial:NONE" is, and simply matches nothing.
        for (const Candidate& candidate : matchingCandidates(registry, *parseAdapterSelector(text)))
            matched.push_back(candidate.location);
        EXPECT_EQ(matched, places) << text;
    }
}

} // namespace
} // namespace korvan::discovery
