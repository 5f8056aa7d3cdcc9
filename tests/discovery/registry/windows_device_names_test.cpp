// The device names Windows lists, read into records: the shapes and spellings
// that make a record and those that make none, the key of a device's
// "PortName" and the rule a port name must meet.
#include "discovery/registry/windows_device_names.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvan::discovery::windows {
namespace {

// Feeds literal device names to the parsing functions and compares what comes back, so nothing
// here touches a registry. The early tests take one step each: a name into a record, a list into
// names, a name into its key path, a value judged as a port name. The last test hands
// recordsOfList a whole list with a reader backed by a map, then checks both the records and the
// keys asked for. The class string closing a sample name decides which kind its record must have.
const std::string Com { ComPortClass };
const std::string UsbDev { UsbDeviceClass };
const std::string HubGuid { UsbHubClass };

std::string bridge(const std::string& serial) { return "USBSERIAL#VID_0403+PID_6001+" + serial + "#0000#" + Com; }

TEST(WindowsDeviceName, ReadsKindIdsInterfaceAndIdentity)
{
    using enum DeviceKind;
    // An instance part with an ampersand (5&2) is expected in the last field, one without
    // (5543012345) as the serial. MI_02 gives interface 2, and a name without MI leaves it empty,
    // which differs from MI_00. In "A+B" the third plus belongs to the serial.
    const struct {
        std::string name;
        DeviceRecord record;
    } cases[] {
        { bridge("A600XYZ"), { SerialPort, 0x0403, 0x6001, {}, "A600XYZ", "" } },
        { bridge("A+B"), { SerialPort, 0x0403, 0x6001, {}, "A+B", "" } },
        { "USBSERIAL#VID_0403+PID_6001#0000#" + Com, { SerialPort, 0x0403, 0x6001, {}, "", "" } },
        { "USB#VID_1A86&PID_55D3#5&2#" + Com, { SerialPort, 0x1A86, 0x55D3, {}, "", "5&2" } },
        { "USB#VID_1A86&PID_55D3#5543012345#" + Com, { SerialPort, 0x1A86, 0x55D3, {}, "5543012345", "" } },
        { "USB#VID_1A86&PID_55D2&MI_02#6&4#" + Com, { SerialPort, 0x1A86, 0x55D2, 2, "", "6&4" } },
        { "USB#VID_1A86&PID_55D2&MI_00#6&3#" + UsbDev, { Device, 0x1A86, 0x55D2, 0, "", "6&3" } },
        { "USB#VID_1A86&PID_8091#5&1#" + HubGuid, { Hub, 0x1A86, 0x8091, {}, "", "5&1" } },
    };
    for (const auto& c : cases) {
        const auto record = recordOfName(c.name);
        ASSERT_TRUE(record) << c.name;
        EXPECT_EQ(*record, c.record) << c.name;
    }
}

// Windows spells its ids and classes one way only; anything spelt otherwise
// is another device, and a name of another shape is no USB device.
TEST(WindowsDeviceName, OtherSpellingsAndShapesGiveNoRecord)
{
    const std::string names[] {
        "USBSERIAL#vid_0403+pid_6001+A1#0000#" + Com,
        "USBSERIAL#VID_0403+PID_6001+A1#0000#{86E0D1E0-8089-11D0-9CE4-08003E301F73}",
        "USB#VID_1a86&PID_55D3#5&2#" + Com,
        "USB#VID_1A86&PID_55D2&MI_0a#6&3#" + Com,
        "USB#VID_1A86&PID_55D3&REV_0100#5&2#" + Com,
        "USB#VID_1A86&PID_55D#5&2#" + Com,
        "USB#VID_1A86&PID_55D3#5&2#{4d36e978-e325-11ce-bfc1-08002be10318}",
        "USB#VID_1A86&PID_55D3#5&2",
        "USB#VID_1A86&PID_55D3#5&2#x#" + Com,
        "ACPI#PNP0501#1#" + Com,
        "",
    };
    for (const std::string& name : names)
        EXPECT_FALSE(recordOfName(name)) << name;
}

TEST(WindowsDeviceNameList, EndsAtTheFirstEmptyNameAndNeverReadsPastTheList)
{
    using Names = std::vector<std::string_view>;
    // The explicit length keeps the embedded NULs, at which a plain literal would be cut short.
    // The result holds string views, so it is compared while the temporary string still lives.
    EXPECT_EQ(splitDeviceNames(std::string("\0A\0", 3)), Names {});
    EXPECT_EQ(splitDeviceNames(std::string("A\0B\0\0C\0\0", 9)), (Names { "A", "B" }));
    // The last name has no NUL after it and ends with the list.
    EXPECT_EQ(splitDeviceNames(std::string("A\0BC", 4)), (Names { "A", "BC" }));
    EXPECT_EQ(splitDeviceNames(""), Names {});

    // A machine with many devices lists more than 64 KiB of names.
    const std::string longList = std::string(70'000, 'x') + '\0' + "beyond" + '\0' + '\0';
    // A length squeezed into 16 bits would wrap from 70,000 to 4,464; finding "beyond" shows that
    // splitting went on at the right place.
    EXPECT_EQ(splitDeviceNames(longList), (Names { std::string_view(longList).substr(0, 70'000), "beyond" }));
}

TEST(WindowsDeviceKeyPath, DropsTheClassAndTurnsHashesIntoBackslashes)
{
    // The hash before the class stays as the closing backslash. A name without a class, such as
    // ROOT#PORTS#0000, loses nothing and gets no backslash at its end.
    const std::pair<std::string, std::string> cases[] {
        { "USB#VID_1A86&PID_55D3#5&2#" + Com, "SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_1A86&PID_55D3\\5&2\\" },
        { "ROOT#PORTS#0000", "SYSTEM\\CurrentControlSet\\Enum\\ROOT\\PORTS\\0000" },
        { "{4d36e978-e325-11ce-bfc1-08002be10318}", "SYSTEM\\CurrentControlSet\\Enum\\" },
        { "", "SYSTEM\\CurrentControlSet\\Enum\\" },
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(deviceKeyPath(name), path) << name;
}

TEST(WindowsPortName, WantsFourCharactersHoldingCom)
{
    // "COM" is one character short, "xCOM" passes because COM may stand anywhere, and "com5" fails
    // on its case.
    const std::pair<const char*, bool> cases[] {
        { "COM", false },  { "COM1", true }, { "xCOM", true },  { "COM12", true },
        { "com5", false }, { "", false },    { "LPT1", false },
    };
    for (const auto& [value, accepted] : cases)
        EXPECT_EQ(isComPortName(value), accepted) << value;
}

// Only COM ports are looked up; a value missing, refused or unreadable
// leaves the port empty and the record listed, in the list's order.
TEST(WindowsDeviceNameList, GivesEachComPortThePortItsKeyNames)
{
    // C3 is left out on purpose to be the missing value; "COM" is found but breaks the port name
    // rule, and "throw" tells the reader below to fail.
    const std::map<std::string, std::string> stored {
        { portNameKeyPath(bridge("A1")), "COM5" },
        { portNameKeyPath(bridge("B2")), "COM" },
        { portNameKeyPath(bridge("D4")), "throw" },
    };
    std::vector<std::string> lookups;
    const PortNameReader read = [&](const std::string& key) -> std::optional<std::string> {
        // Noted before the outcome is known, so lookups that find nothing or throw are counted
        // too.
        lookups.push_back(key);
        const auto it = stored.find(key);
        if (it == stored.end())
            return std::nullopt;
        if (it->second == "throw")
            throw std::runtime_error("unreadable");
        return it->second;
    };
    const std::string hubDevice = "USB#VID_1A86&PID_8091#5&1#" + HubGuid;
    // Each NUL is added as a char, since the literal "\0" would append nothing. Six names give
    // five records: the ACPI name yields none, and the hub yields one without a lookup.
    const std::string list = hubDevice + '\0' + bridge("A1") + '\0' + "ACPI#PNP0501#1#" + Com + '\0' + bridge("B2")
        + '\0' + bridge("C3") + '\0' + bridge("D4");

    std::vector<std::pair<std::string, std::string>> ports; // serial, port
    for (const DeviceRecord& record : recordsOfList(list, read))
        ports.emplace_back(record.serial, record.port);

    const std::vector<std::pair<std::string, std::string>> expected {
        { "", "" }, { "A1", "COM5" }, { "B2", "" }, { "C3", "" }, { "D4", "" }
    };
    EXPECT_EQ(ports, expected);
    EXPECT_EQ(lookups,
              (std::vector { portNameKeyPath(bridge("A1")), portNameKeyPath(bridge("B2")),
                             portNameKeyPath(bridge("C3")), portNameKeyPath(bridge("D4")) }));
}

} // namespace
} // namespace korvan::discovery::windows
