// The sysfs reader over a small tree of the kernel's shape whose attribute
// files come from the fuzzer: three USB devices (one with two interfaces),
// five ttys (two on one interface, usb-serial and interface-bound ones).
// Section 0 holds the attribute files' contents in the order of Attributes
// below; an item left out is a file that is missing. Promises: every tty of
// a device read is one serial port record, and that record's port leads to
// that tty and no other; a record is listed for each device read (twice for
// a hub); the bridge candidates are the ttys of devices with the bridge
// adapter's ids.
#include "discovery/adapter_ids.h"
#include "discovery/discovery.h"
#include "fuzz_input.h"
#include "discovery/sysfs/sysfs_device_registry.h"
#include "support/sysfs_fixture.h"
#include "discovery/sysfs/usb_tree.h"

#include <algorithm>
#include <fstream>
#include <set>

using korvan::fuzz::require;
namespace discovery = korvan::discovery;
namespace fs = std::filesystem;

namespace {

constexpr const char* DeviceAttributes[]
    = { "idVendor", "idProduct", "bDeviceClass", "bDeviceSubClass", "bDeviceProtocol", "bNumInterfaces", "serial" };
constexpr const char* Devices[] = { "1-1", "1-2", "1-3" };
constexpr const char* Interfaces[] = { "1-1:1.0", "1-1:1.1", "1-2:1.0", "1-3:1.0" };

struct Tree {
    discovery::fixture::SysfsFixture sys;
    std::vector<fs::path> attributeFiles;

    Tree()
    {
        sys.addUsbDevice({ .sysName = "1-1", .idVendor = "0403", .idProduct = "6001", .interfaceCount = 2 });
        sys.addUsbDevice({ .sysName = "1-2", .idVendor = "1a86", .idProduct = "55d3" });
        sys.addUsbDevice({ .sysName = "1-3", .idVendor = "067b", .idProduct = "2303" });
        sys.addPortTty("1-1", 0, "ttyUSB0");
        sys.addInterfaceTty("1-1", 1, "ttyUSB1");
        sys.addPortTty("1-2", 0, "ttyUSB2");
        sys.addPortTty("1-2", 0, "ttyUSB3");
        sys.addInterfaceTty("1-3", 0, "ttyACM0");
        for (const char* tty : { "ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyUSB3", "ttyACM0" })
            fs::create_symlink("/dev/null", sys.devRoot() / tty);
        const fs::path listed = sys.sysRoot() / "bus/usb/devices";
        for (const char* device : Devices)
            for (const char* attribute : DeviceAttributes)
                attributeFiles.push_back(fs::canonical(listed / device) / attribute);
        for (const char* interface : Interfaces)
            attributeFiles.push_back(fs::canonical(listed / interface) / "bInterfaceNumber");
    }

    void write(const std::vector<std::string_view>& contents)
    {
        for (std::size_t i = 0; i < attributeFiles.size(); ++i) {
            if (i < contents.size())
                std::ofstream(attributeFiles[i], std::ios::binary | std::ios::trunc) << contents[i];
            else
                fs::remove(attributeFiles[i]);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Tree tree;
    tree.write(korvan::fuzz::Sections(data, size).items(0));

    const auto usb = discovery::sysfs::readUsbTree(tree.sys.sysRoot());
    const discovery::SysfsDeviceRegistry registry(tree.sys.sysRoot(), tree.sys.devRoot());
    const auto records = registry.devices();

    std::size_t bridgeTtys = 0, hubs = 0;
    for (const auto& device : usb.devices)
        hubs += device.deviceClass == 0x09 ? 1 : 0;
    for (const auto& tty : usb.ttys) {
        const auto& device = usb.devices[tty.deviceIndex];
        bridgeTtys += device.vendorId == discovery::BridgeVendorId && device.productId == discovery::BridgeProductId;
    }
    require(records.size() == usb.devices.size() + hubs + usb.ttys.size(), "a record for each device, hub and tty");

    std::set<std::string> ports;
    std::set<std::string> ttyNodes;
    for (const auto& tty : usb.ttys)
        ttyNodes.insert((tree.sys.devRoot() / tty.ttyName).string());
    for (const auto& record : records) {
        if (record.kind != discovery::DeviceKind::SerialPort)
            continue;
        require(ttyNodes.contains(record.port), "a port record leads to a tty of the tree");
        require(ports.insert(record.port).second, "every tty has a record of its own");
    }

    const auto candidates = discovery::findCandidates(registry);
    require(std::count_if(candidates.begin(), candidates.end(),
                          [](const auto& c) { return c.variant == discovery::Variant::Bridge; })
                == static_cast<std::ptrdiff_t>(bridgeTtys),
            "a bridge candidate for each bridge adapter tty and no other");
    return 0;
}
