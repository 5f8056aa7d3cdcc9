/*
 * Writes a small imitation of sysfs to disk: attribute files in device folders, and symlinks
 * leading to them. A device's folder follows from its name alone and its interface folders sit
 * inside it, so the tty methods reach the same place that addUsbDevice fills. Missing folders are
 * created along the way, so a tty may be added before or after its device.
 */
#include "support/sysfs_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace korvan::discovery::fixture {
namespace fs = std::filesystem;

namespace {

void writeAttribute(const fs::path& folder, const std::string& name, const std::string& value)
{
    std::ofstream(folder / name) << value << '\n';
}

std::string hex2(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02x", value);
    return text;
}

} // namespace

SysfsFixture::SysfsFixture()
{
    std::string pattern = (fs::temp_directory_path() / "sysfs-fixture-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    // mkdtemp has filled in the X's in place. The canonical path has no symlinks, so paths
    // resolved through the tree's links still begin with root().
    root_ = fs::canonical(pattern);
    fs::create_directories(sysRoot());
    fs::create_directories(devRoot());
}

SysfsFixture::~SysfsFixture()
{
    // Takes the error of a failed removal, which would otherwise be thrown from the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void SysfsFixture::link(const fs::path& link, const fs::path& target)
{
    fs::create_directories(link.parent_path());
    // For "1-1" under bus/usb/devices the stored target is
    // "../../../devices/pci0000:00/0000:00:14.0/usb1/1-1". An existing link makes this throw, so a
    // name cannot be added twice.
    fs::create_directory_symlink(target.lexically_relative(link.parent_path()), link);
}

// "1-1.2" lives in "usb1/1-1/1-1.2": each hub's folder holds the devices behind it.
fs::path SysfsFixture::deviceFolder(const std::string& sysName) const
{
    fs::path folder = sysRoot() / "devices/pci0000:00/0000:00:14.0";
    const auto dash = sysName.find('-');
    // A root hub such as "usb1" has no dash and sits directly in the controller's folder.
    if (dash == std::string::npos)
        return folder / sysName;
    folder /= "usb" + sysName.substr(0, dash);
    // Each pass adds the name up to the next dot: "1-1.2" adds "1-1", then, with no dot left, the
    // whole name.
    for (auto dot = sysName.find('.', dash);; dot = sysName.find('.', dot + 1)) {
        folder /= sysName.substr(0, dot);
        if (dot == std::string::npos)
            return folder;
    }
}

fs::path SysfsFixture::interfaceFolder(const std::string& sysName, int interfaceNumber) const
{
    // A root hub's interfaces are named after port 0 of its bus: "usb1" gives "1-0:1.0", while
    // "1-1" gives "1-1:1.0".
    const std::string bus = sysName.rfind("usb", 0) == 0 ? sysName.substr(3) + "-0" : sysName;
    return deviceFolder(sysName) / (bus + ":1." + std::to_string(interfaceNumber));
}

void SysfsFixture::addUsbDevice(const UsbDeviceAttributes& device)
{
    const fs::path folder = deviceFolder(device.sysName);
    fs::create_directories(folder);
    writeAttribute(folder, "idVendor", device.idVendor);
    writeAttribute(folder, "idProduct", device.idProduct);
    writeAttribute(folder, "bDeviceClass", device.deviceClass);
    writeAttribute(folder, "bDeviceSubClass", device.deviceSubClass);
    writeAttribute(folder, "bDeviceProtocol", device.deviceProtocol);
    char count[8];
    // Padded to two places, so 1 is written as " 1". An unconfigured device still gets the file,
    // holding just a newline.
    std::snprintf(count, sizeof count, "%2d", device.interfaceCount);
    writeAttribute(folder, "bNumInterfaces", device.configured ? count : "");
    if (device.serial)
        writeAttribute(folder, "serial", *device.serial);
    link(sysRoot() / "bus/usb/devices" / device.sysName, folder);

    for (int number = 0; number < device.interfaceCount; ++number) {
        const fs::path interface = interfaceFolder(device.sysName, number);
        fs::create_directories(interface);
        writeAttribute(interface, "bInterfaceNumber", hex2(number));
        link(sysRoot() / "bus/usb/devices" / interface.filename(), interface);
    }
}

void SysfsFixture::addTty(const fs::path& ttyFolder, const std::optional<fs::path>& device)
{
    fs::create_directories(ttyFolder);
    if (device)
        link(ttyFolder / "device", *device);
    link(sysRoot() / "class/tty" / ttyFolder.filename(), ttyFolder);
}

void SysfsFixture::addPortTty(const std::string& sysName, int interfaceNumber, const std::string& tty)
{
    // The tty name occurs twice: port folder "ttyUSB0" holds "tty/ttyUSB0", whose device link
    // leads back to the port folder.
    const fs::path port = interfaceFolder(sysName, interfaceNumber) / tty;
    fs::create_directories(port);
    addTty(port / "tty" / tty, port);
}

void SysfsFixture::addInterfaceTty(const std::string& sysName, int interfaceNumber, const std::string& tty)
{
    const fs::path interface = interfaceFolder(sysName, interfaceNumber);
    addTty(interface / "tty" / tty, interface);
}

void SysfsFixture::addPlatformTty(const std::string& tty)
{
    const fs::path platform = sysRoot() / "devices/platform/serial8250";
    addTty(platform / "tty" / tty, platform);
}

void SysfsFixture::addVirtualTty(const std::string& tty)
{
    addTty(sysRoot() / "devices/virtual/tty" / tty, std::nullopt);
}

void SysfsFixture::addLoopingTty(const std::string& tty)
{
    const fs::path ttyFolder = sysRoot() / "devices/virtual/tty" / tty;
    // Target and link are the same path, so the link stores just "device" and following it never
    // ends at a folder.
    addTty(ttyFolder, ttyFolder / "device");
}

} // namespace korvan::discovery::fixture
