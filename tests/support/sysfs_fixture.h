// A sysfs tree in the kernel's own shape, built in a fresh temporary folder
// and removed with the fixture: real device folders under
// devices/pci0000:00/…/usbN/…, reached by relative links from bus/usb/devices
// and class/tty, and an empty dev folder beside it for device nodes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace korvan::discovery::fixture {

struct UsbDeviceAttributes {
    std::string sysName;  // "usb1", "1-1", "1-1.2": placed under its hub by name
    std::string idVendor; // as the kernel prints it, e.g. "0403"
    std::string idProduct;
    std::string deviceClass = "00";
    std::string deviceSubClass = "00";
    std::string deviceProtocol = "00";
    int interfaceCount = 1;
    bool configured = true; // unconfigured devices print no bNumInterfaces
    std::optional<std::string> serial = std::nullopt;
};

class SysfsFixture {
public:
    SysfsFixture();
    ~SysfsFixture();
    SysfsFixture(const SysfsFixture&) = delete;
    SysfsFixture& operator=(const SysfsFixture&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path sysRoot() const { return root_ / "sys"; }
    std::filesystem::path devRoot() const { return root_ / "dev"; }

    // The device and its interfaces 0..interfaceCount-1.
    void addUsbDevice(const UsbDeviceAttributes& device);
    // usb-serial: the tty hangs on a port folder inside the interface.
    void addPortTty(const std::string& sysName, int interfaceNumber, const std::string& tty);
    // CDC ACM and vendor drivers: the tty hangs on the interface itself.
    void addInterfaceTty(const std::string& sysName, int interfaceNumber, const std::string& tty);
    void addPlatformTty(const std::string& tty);
    void addVirtualTty(const std::string& tty);
    // A tty whose device link points at itself.
    void addLoopingTty(const std::string& tty);

    // A relative symlink at `link` to `target`, parents created.
    static void link(const std::filesystem::path& link, const std::filesystem::path& target);

private:
    std::filesystem::path deviceFolder(const std::string& sysName) const;
    std::filesystem::path interfaceFolder(const std::string& sysName, int interfaceNumber) const;
    void addTty(const std::filesystem::path& ttyFolder, const std::optional<std::filesystem::path>& device);

    std::filesystem::path root_;
};

} // namespace korvan::discovery::fixture
