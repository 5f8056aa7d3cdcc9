// The discovery walk over scripted device-name lists, port names and probes.
#include "link/adapter_link.h"
#include "discovery/device_key_path.h"
#include "discovery/device_names.h"
#include "discovery/adapter_selector.h"
#include "discovery/discovery.h"
#include "support/adapter_device_names.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace korvan::discovery {
namespace {

using enum link::ResultCode;

const std::string Com { ComPortClass };
const std::string UsbDev { UsbDeviceClass };

const auto bridge = testing::bridgeAdapterName;
const std::string& hubDevice = testing::hubAdapter().hub;
const std::string& hubPort = testing::hubAdapter().port;
const std::string& hubIf00 = testing::hubAdapter().interface00;
const std::string& hubIf02 = testing::hubAdapter().interface02;
const std::string& hub55D2 = testing::hubAdapter().device;

// Port names by device, with the registry's acceptance rule of Windows.
class ScriptedRegistry final : public DeviceRegistry {
public:
    ScriptedRegistry(std::string list, const std::map<std::string, std::string>& ports)
        : list_(std::move(list))
    {
        for (const auto& [device, port] : ports)
            ports_[DeviceKeyPath(device) + std::string(DeviceParametersKey)] = port;
    }
    std::string deviceNameList() const override { return list_; }
    std::optional<std::string> readPortName(const std::string& keyPath) const override
    {
        lookups.push_back(keyPath);
        const auto it = ports_.find(keyPath);
        if (it == ports_.end())
            return std::nullopt;
        return it->second;
    }
    bool isPortName(const std::string& value) const override { return IsComPortName(value); }

    mutable std::vector<std::string> lookups;

private:
    std::string list_;
    std::map<std::string, std::string> ports_;
};

std::string listOf(const std::vector<std::string>& names)
{
    std::string list;
    for (const auto& name : names)
        list += name + '\0';
    return list + '\0';
}

struct WalkCase {
    const char* name;
    std::vector<std::string> devices;
    std::map<std::string, link::ResultCode> answers; // by port; any other port fails to open
    link::ResultCode result;
    std::string mainPort;
    std::vector<std::string> probed;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

const std::map<std::string, std::string> portsByDevice {
    { bridge("A1"), "COM5" },
    { bridge("B2"), "COM6" },
    { hubPort, "COM7" },
    { "USB#VID_1A86&PID_55D3#7&9#" + Com, "COM8" },
};

class DiscoveryWalk : public ::testing::TestWithParam<WalkCase> { };

TEST_P(DiscoveryWalk, FindsTheAdapterAsTheWalksSay)
{
    const WalkCase& c = GetParam();
    ScriptedRegistry registry(listOf(c.devices), portsByDevice);
    std::vector<std::string> probed;
    const auto probe = [&](const std::string& port) {
        probed.push_back(port);
        const auto it = c.answers.find(port);
        return it == c.answers.end() ? LinkPortError : it->second;
    };

    const Discovery found = discoverAdapter(registry, probe);

    EXPECT_EQ(found.result, c.result);
    EXPECT_EQ(found.MainPort, c.mainPort);
    EXPECT_EQ(probed, c.probed);
}

const std::vector<std::string> completeHub = testing::hubAdapter().all();

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, DiscoveryWalk,
    ::testing::Values(
        WalkCase { "NoDevices", {}, {}, AdapterNotFound, "", {} },
        WalkCase { "BridgeAnswers",
                   { "ACPI#PNP0501#1#" + Com, bridge("A1") },
                   { { "COM5", LinkOk } },
                   LinkOk,
                   "COM5",
                   { "COM5" } },
        WalkCase { "SecondBridgeAnswersAndNoHubWalkFollows",
                   completeHub + std::vector { bridge("A1"), bridge("B2") },
                   { { "COM5", LinkNoAnswer }, { "COM6", LinkOk }, { "COM7", LinkOk } },
                   LinkOk,
                   "COM6",
                   { "COM5", "COM6" } },
        WalkCase { "BothBridgesFailTheLastResultCounts",
                   { bridge("A1"), bridge("B2") },
                   { { "COM5", LinkNoAnswer } },
                   LinkPortError,
                   "COM6",
                   { "COM5", "COM6" } },
        // A hub never probed must not take the name of the port that failed.
        WalkCase { "SilentBridgeThenALoneHubPortNamesTheBridge",
                   { bridge("B2"), hubPort },
                   { { "COM6", LinkNoAnswer }, { "COM7", LinkOk } },
                   LinkNoAnswer,
                   "COM6",
                   { "COM6" } },
        WalkCase { "RefusedBridgeThenIncompleteHubNamesTheBridge",
                   { bridge("A1"), hubDevice, hubPort, hubIf00 },
                   {},
                   LinkPortError,
                   "COM5",
                   { "COM5" } },
        WalkCase { "FailedBridgeThenCompleteHub",
                   std::vector { bridge("A1") } + completeHub,
                   { { "COM7", LinkOk } },
                   LinkOk,
                   "COM7",
                   { "COM5", "COM7" } },
        WalkCase { "HubWithoutThe55D2DeviceIsNotFoundNorNamed",
                   { hubDevice, hubPort, hubIf00, hubIf02 },
                   {},
                   AdapterNotFound,
                   "",
                   {} },
        WalkCase {
            "HubWithoutItsPortIsNotFound", { hubDevice, hubIf00, hubIf02, hub55D2 }, {}, AdapterNotFound, "", {} },
        WalkCase { "FirstHubPortInListOrderCounts",
                   { hubDevice, hubPort, "USB#VID_1A86&PID_55D3#7&9#" + Com, hubIf00, hubIf02, hub55D2 },
                   { { "COM7", LinkOk }, { "COM8", LinkOk } },
                   LinkOk,
                   "COM7",
                   { "COM7" } },
        WalkCase { "BridgeWithoutPortNameIsProbedEmptyAndPassedBy",
                   { "USBSERIAL#VID_0403+PID_6001+C3#0000#" + Com, bridge("A1") },
                   { { "COM5", LinkOk } },
                   LinkOk,
                   "COM5",
                   { "", "COM5" } },
        WalkCase { "OtherLetterCaseMeetsNothing",
                   { "USBSERIAL#vid_0403+pid_6001+A1#0000#" + Com,
                     "USBSERIAL#VID_0403+PID_6001+A1#0000#{86E0D1E0-8089-11D0-9CE4-08003E301F73}",
                     "USB#VID_1a86&PID_55D3#5&2#" + Com, hubDevice, hubIf00, hubIf02, hub55D2 },
                   {},
                   AdapterNotFound,
                   "",
                   {} },
        WalkCase { "InterfaceNameIsNotThe55D2Device",
                   { hubDevice, hubPort, hubIf00, hubIf02, "USB#VID_1A86&PID_55D2&MI_00#6&3#" + UsbDev,
                     "USB#VID_1A86&PID_55D3#5&2#" + UsbDev },
                   {},
                   AdapterNotFound,
                   "",
                   {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiscoveryWalk, HubWalkStopsRightAfterTheLastMissingCondition)
{
    const std::string later = "USB#VID_1A86&PID_55D3#7&9#" + Com;
    ScriptedRegistry registry(listOf(completeHub + std::vector { later }), portsByDevice);

    const Discovery found = discoverAdapter(registry, [](const std::string&) { return LinkOk; });

    EXPECT_EQ(found.MainPort, "COM7");
    EXPECT_EQ(registry.lookups.size(), 1u);
}

TEST(Candidates, ListsBridgesThenACompleteHubWithoutProbing)
{
    ScriptedRegistry complete(listOf(completeHub + std::vector { bridge("A1"), bridge("B2") }), portsByDevice);
    const auto candidates = findCandidates(complete);
    ASSERT_EQ(candidates.size(), 3u);
    EXPECT_EQ(candidates[0].variant, Variant::Bridge);
    EXPECT_EQ(candidates[0].port, "COM5");
    EXPECT_EQ(candidates[1].port, "COM6");
    EXPECT_EQ(candidates[2].variant, Variant::Hub);
    EXPECT_EQ(candidates[2].port, "COM7");

    ScriptedRegistry incomplete(listOf({ hubDevice, hubPort, hubIf00 }), portsByDevice);
    EXPECT_TRUE(findCandidates(incomplete).empty());
}

TEST(DeviceNameList, EndsAtTheFirstEmptyNameAndNeverReadsPastTheList)
{
    using Names = std::vector<std::string_view>;
    EXPECT_EQ(splitDeviceNames(std::string("\0A\0", 3)), Names {});
    EXPECT_EQ(splitDeviceNames(std::string("A\0B\0\0C\0\0", 9)), (Names { "A", "B" }));
    EXPECT_EQ(splitDeviceNames(std::string("A\0BC", 4)), (Names { "A", "BC" }));
    EXPECT_EQ(splitDeviceNames(""), Names {});

    // A machine with many devices lists more than 64 KiB of names.
    const std::string longList = std::string(70'000, 'x') + '\0' + "beyond" + '\0' + '\0';
    EXPECT_EQ(splitDeviceNames(longList), (Names { std::string_view(longList).substr(0, 70'000), "beyond" }));
}

TEST(DeviceNameList, ABridgeNameWithoutItsFinalNulIsStillFound)
{
    ScriptedRegistry registry(bridge("A1"), portsByDevice);
    const Discovery found = discoverAdapter(registry, [](const std::string&) { return LinkOk; });
    EXPECT_EQ(found.MainPort, "COM5");
}

TEST(DeviceKeyPath, DropsTheClassAndTurnsHashesIntoBackslashes)
{
    const std::pair<std::string, std::string> cases[] {
        { "USB#VID_1A86&PID_55D3#5&2#" + Com, "SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_1A86&PID_55D3\\5&2\\" },
        { "ROOT#PORTS#0000", "SYSTEM\\CurrentControlSet\\Enum\\ROOT\\PORTS\\0000" },
        { "{4d36e978-e325-11ce-bfc1-08002be10318}", "SYSTEM\\CurrentControlSet\\Enum\\" },
        { "", "SYSTEM\\CurrentControlSet\\Enum\\" },
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(DeviceKeyPath(name), path) << name;
}

TEST(PortName, WindowsRuleWantsFourCharactersHoldingCom)
{
    const std::pair<const char*, bool> cases[] {
        { "COM", false },  { "COM1", true }, { "xCOM", true },  { "COM12", true },
        { "com5", false }, { "", false },    { "LPT1", false },
    };
    for (const auto& [value, accepted] : cases)
        EXPECT_EQ(IsComPortName(value), accepted) << value;
}

TEST(PortName, RefusedOrMissingValuesGiveEmptyText)
{
    ScriptedRegistry registry("", { { bridge("A1"), "COM" }, { bridge("B2"), "COM6" } });
    EXPECT_EQ(PortNameOfDevice(bridge("A1"), registry), "");
    EXPECT_EQ(PortNameOfDevice(bridge("B2"), registry), "COM6");
    EXPECT_EQ(PortNameOfDevice(bridge("C3"), registry), "");
}

// What a Windows name carries: a serial number, or the system's place id.
TEST(DeviceIdentity, ReadFromTheInstancePartOfTheName)
{
    const struct {
        std::string name;
        DeviceIdentity identity;
    } cases[] {
        { bridge("A600XYZ"), { "A600XYZ", "" } },
        { hubPort, { "", "5&2" } },
        { "USB#VID_1A86&PID_55D3#5543012345#" + Com, { "5543012345", "" } },
        { "USBSERIAL#VID_0403+PID_6001#0000#" + Com, { "", "" } },
        { "USB#VID_1A86&PID_55D3", { "", "" } },
        { "", { "", "" } },
    };
    for (const auto& c : cases) {
        const DeviceIdentity identity = identityInDeviceName(c.name);
        EXPECT_EQ(identity.serial, c.identity.serial) << c.name;
        EXPECT_EQ(identity.location, c.identity.location) << c.name;
    }
}

// A selector picks among the candidates by what the registry tells of them,
// and looks at no port: the registry below has no probe to make one.
TEST(AdapterSelector, MatchesCandidatesByIdentityOrPort)
{
    ScriptedRegistry registry(listOf(completeHub + std::vector { bridge("A1"), bridge("B2") }),
                              { { bridge("A1"), "COM5" }, { bridge("B2"), "COM5" }, { hubPort, "COM7" } });
    const struct {
        std::string selector;
        std::vector<std::string> ports;
    } cases[] {
        { "serial:A1", { "COM5" } },
        { "serial:a1", {} },
        { "serial:A", {} },
        { "usb:5&2", { "COM7" } },
        { "usb:5&", {} },
        { "COM7", { "COM7" } },
        { "port:COM7", { "COM7" } },
        { "COM5", { "COM5", "COM5" } },
        { "COM9", {} },
        { "serial:5&2", {} },
    };
    for (const auto& c : cases) {
        const auto selector = parseAdapterSelector(c.selector);
        ASSERT_TRUE(selector) << c.selector;
        std::vector<std::string> ports;
        for (const Candidate& match : matchingCandidates(registry, *selector))
            ports.push_back(match.port);
        EXPECT_EQ(ports, c.ports) << c.selector;
    }
    for (const char* empty : { "", "serial:", "usb:", "port:" })
        EXPECT_FALSE(parseAdapterSelector(empty)) << empty;
}

} // namespace
} // namespace korvan::discovery
