// The sysfs reader over a small tree of the kernel's shape whose attribute
// files come from the fuzzer: three USB devices (one with two interfaces),
// five ttys (two on one interface, usb-serial and interface-bound ones).
// Section 0 holds the attribute files' contents in the order of Attributes
// below; an item left out is a file that is missing. Promises: every tty has
// a name of its own, and that name's key leads back to that tty; a name holds
// the bridge adapter's ids only for a tty of a device with those ids, and the
// hub adapter's vendor only for a device of that vendor.
#include "discovery/device_key_path.h"
#include "discovery/device_names.h"
#include "discovery/discovery.h"
#include "fuzz_input.h"
#include "discovery/sysfs/sysfs_device_registry.h"
#include "support/sysfs_fixture.h"
#include "discovery/sysfs/usb_tree.h"
#include "discovery/sysfs/windows_style_names.h"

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

std::size_t namesHolding(const discovery::sysfs::DeviceNames& names, std::string_view literal)
{
    std::size_t count = 0;
    for (const auto& name : names.devices)
        count += discovery::contains(name, literal) ? 1 : 0;
    for (const auto& port : names.ports)
        count += discovery::contains(port.deviceName, literal) ? 1 : 0;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Tree tree;
    tree.write(korvan::fuzz::Sections(data, size).items(0));

    const auto usb = discovery::sysfs::readUsbTree(tree.sys.sysRoot());
    const auto names = discovery::sysfs::nameDevices(usb);
    const discovery::SysfsDeviceRegistry registry(tree.sys.sysRoot(), tree.sys.devRoot());

    std::size_t bridgeTtys = 0, hubVendorNames = 0;
    for (const auto& device : usb.devices) {
        if (device.vendorId == 0x1A86)
            hubVendorNames += device.deviceClass == 0x09 ? 2 : 1;
    }
    for (const auto& tty : usb.ttys) {
        const auto& device = usb.devices[tty.deviceIndex];
        bridgeTtys += device.vendorId == 0x0403 && device.productId == 0x6001 ? 1 : 0;
        hubVendorNames += device.vendorId == 0x1A86 ? 1 : 0;
    }
    require(namesHolding(names, discovery::BridgeAdapterIds) == bridgeTtys,
            "only a bridge adapter's tty carries the bridge adapter's ids");
    require(namesHolding(names, discovery::HubAdapterVendor) == hubVendorNames,
            "only the hub adapter vendor's devices carry its vendor id");

    require(names.ports.size() == usb.ttys.size(), "every tty of a listed device is named");
    std::set<std::string> keys;
    for (const auto& port : names.ports) {
        const std::string key = discovery::DeviceKeyPath(port.deviceName) + std::string(discovery::DeviceParametersKey);
        require(keys.insert(key).second, "every tty has a name of its own");
        require(registry.readPortName(key) == (tree.sys.devRoot() / port.ttyName).string(),
                "a tty's name leads back to that tty");
    }

    const auto candidates = discovery::findCandidates(registry);
    require(std::count_if(candidates.begin(), candidates.end(),
                          [](const auto& c) { return c.variant == discovery::Variant::Bridge; })
                == static_cast<std::ptrdiff_t>(bridgeTtys),
            "a bridge candidate for each bridge adapter tty and no other");
    return 0;
}
