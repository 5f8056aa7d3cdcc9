// The discovery walks over scripted device records and probes.
#include "link/adapter_link.h"
#include "discovery/adapter_ids.h"
#include "discovery/adapter_selector.h"
#include "discovery/discovery.h"
#include "support/adapter_records.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace korvan::discovery {
namespace {

using enum link::ResultCode;

const auto bridge = testing::bridgeAdapterPort;
// Must stay above otherHubPort, which copies hub.port: objects at namespace scope in one file are
// initialised in the order they are defined.
const testing::HubAdapterRecords hub = testing::hubAdapter("COM7");

// Takes the record by value, so the shared hub records stay unchanged and each case alters only
// its own copy.
DeviceRecord with(DeviceRecord record, auto change)
{
    change(record);
    return record;
}

// A second hub port, later in the list than the first.
const DeviceRecord otherHubPort = with(hub.port, [](DeviceRecord& r) {
    // Only port and location differ, so this record still counts as a hub port and the position in
    // the list alone decides which of the two is used.
    r.port = "COM8";
    r.location = "7&9";
});

// Hands out ready-made records by overriding devices() itself, so no device names have to be
// parsed. The order of the vector is the order in which the walks meet the devices.
class ListedDevices final : public DeviceRegistry {
public:
    explicit ListedDevices(std::vector<DeviceRecord> devices)
        : devices_(std::move(devices))
    {
    }
    std::vector<DeviceRecord> devices() const override { return devices_; }

private:
    std::vector<DeviceRecord> devices_;
};

// Appends b after a. The order matters to the cases: hub.all() + bridges puts the hub records
// first in the list, and the reverse puts them last.
std::vector<DeviceRecord> operator+(std::vector<DeviceRecord> a, const std::vector<DeviceRecord>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The expected outcome includes the exact sequence of probed ports, so a case also fails when a
// port is opened that should have been left alone.
struct WalkCase {
    const char* name;
    std::vector<DeviceRecord> devices;
    std::map<std::string, link::ResultCode> answers; // by port; any other port fails to open
    link::ResultCode result;
    std::string mainPort;
    std::vector<std::string> probed;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class DiscoveryWalk : public ::testing::TestWithParam<WalkCase> { };

TEST_P(DiscoveryWalk, FindsTheAdapterAsTheWalksSay)
{
    const WalkCase& c = GetParam();
    const ListedDevices registry(c.devices);
    std::vector<std::string> probed;
    // Records the port before looking up its answer, so failed probes are counted too. A port
    // missing from the answers gives LinkPortError, which is how a case with an empty map stands
    // for ports that cannot be opened.
    const auto probe = [&](const std::string& port) {
        probed.push_back(port);
        const auto it = c.answers.find(port);
        return it == c.answers.end() ? LinkPortError : it->second;
    };

    const Discovery found = discoverAdapter(registry, probe);

    // When no probe succeeds, the result and MainPort come from the last port probed. When nothing
    // was probed they are AdapterNotFound and an empty name.
    EXPECT_EQ(found.result, c.result);
    EXPECT_EQ(found.MainPort, c.mainPort);
    EXPECT_EQ(probed, c.probed);
}

// A serial port with other vendor and product ids. It stands before the bridge in its case and
// must not appear among the probed ports.
const DeviceRecord otherSerialPort {
    .kind = DeviceKind::SerialPort, .vendorId = 0x067B, .productId = 0x2303, .port = "COM1"
};

// Bridges are probed first, in list order, up to the first LinkOk. The hub's port is probed only
// if no bridge answered and all parts of the hub are listed. In FailedBridgeThenCompleteHub, COM5
// has no scripted answer and yields LinkPortError, then COM7 answers, so the result is LinkOk on
// COM7 with both ports probed. The names become part of the test names, so GoogleTest needs them
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Lists, DiscoveryWalk,
    ::testing::Values(
        WalkCase { "NoDevices", {}, {}, AdapterNotFound, "", {} },
        WalkCase { "BridgeAnswers",
                   { otherSerialPort, bridge("A1", "COM5") },
                   { { "COM5", LinkOk } },
                   LinkOk,
                   "COM5",
                   { "COM5" } },
        WalkCase { "SecondBridgeAnswersAndNoHubWalkFollows",
                   hub.all() + std::vector { bridge("A1", "COM5"), bridge("B2", "COM6") },
                   { { "COM5", LinkNoAnswer }, { "COM6", LinkOk }, { "COM7", LinkOk } },
                   LinkOk,
                   "COM6",
                   { "COM5", "COM6" } },
        WalkCase { "BothBridgesFailTheLastResultCounts",
                   { bridge("A1", "COM5"), bridge("B2", "COM6") },
                   { { "COM5", LinkNoAnswer } },
                   LinkPortError,
                   "COM6",
                   { "COM5", "COM6" } },
        // A hub never probed must not take the name of the port that failed.
        WalkCase { "SilentBridgeThenALoneHubPortNamesTheBridge",
                   { bridge("B2", "COM6"), hub.port },
                   { { "COM6", LinkNoAnswer }, { "COM7", LinkOk } },
                   LinkNoAnswer,
                   "COM6",
                   { "COM6" } },
        WalkCase { "RefusedBridgeThenIncompleteHubNamesTheBridge",
                   { bridge("A1", "COM5"), hub.hub, hub.port, hub.interface00 },
                   {},
                   LinkPortError,
                   "COM5",
                   { "COM5" } },
        WalkCase { "FailedBridgeThenCompleteHub",
                   std::vector { bridge("A1", "COM5") } + hub.all(),
                   { { "COM7", LinkOk } },
                   LinkOk,
                   "COM7",
                   { "COM5", "COM7" } },
        WalkCase { "HubWithoutThe55D2DeviceIsNotFoundNorNamed",
                   { hub.hub, hub.port, hub.interface00, hub.interface02 },
                   {},
                   AdapterNotFound,
                   "",
                   {} },
        WalkCase { "HubWithoutItsPortIsNotFound",
                   { hub.hub, hub.interface00, hub.interface02, hub.device },
                   {},
                   AdapterNotFound,
                   "",
                   {} },
        WalkCase { "FirstHubPortInListOrderCounts",
                   { hub.hub, hub.port, otherHubPort, hub.interface00, hub.interface02, hub.device },
                   { { "COM7", LinkOk }, { "COM8", LinkOk } },
                   LinkOk,
                   "COM7",
                   { "COM7" } },
        WalkCase { "HubPartsCountInAnyOrder",
                   { hub.device, hub.interface02, otherHubPort, hub.port, hub.interface00, hub.hub },
                   { { "COM8", LinkOk } },
                   LinkOk,
                   "COM8",
                   { "COM8" } },
        WalkCase { "BridgeWithoutPortIsProbedEmptyAndPassedBy",
                   { bridge("C3", ""), bridge("A1", "COM5") },
                   { { "COM5", LinkOk } },
                   LinkOk,
                   "COM5",
                   { "", "COM5" } },
        WalkCase {
            "CompleteHubWithoutPortIsProbedEmpty", testing::hubAdapter("").all(), {}, LinkPortError, "", { "" } },
        // Each part is one kind of record: the same ids on another kind, on
        // an interface where the device is meant, or of another vendor, are
        // not that part.
        WalkCase { "PartsOfAnotherKindMeetNothing",
                   { with(bridge("A1", "COM5"), [](DeviceRecord& r) { r.kind = DeviceKind::Device; }),
                     with(hub.hub, [](DeviceRecord& r) { r.vendorId = 0x1D6B; }),
                     with(hub.hub, [](DeviceRecord& r) { r.kind = DeviceKind::Device; }),
                     with(hub.port, [](DeviceRecord& r) { r.interface = 0; }),
                     with(hub.port, [](DeviceRecord& r) { r.kind = DeviceKind::Device; }),
                     with(hub.device, [](DeviceRecord& r) { r.interface = 0; }),
                     with(hub.interface00, [](DeviceRecord& r) { r.interface = 1; }),
                     with(hub.interface02, [](DeviceRecord& r) { r.interface.reset(); }), hub.interface00,
                     hub.interface02, hub.device },
                   {},
                   AdapterNotFound,
                   "",
                   {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Candidates, ListsBridgesThenACompleteHubWithoutProbing)
{
    // The hub records come first in the list, yet the hub is expected last: candidates are ordered
    // by variant, and only the bridges among themselves follow the list.
    const ListedDevices complete(hub.all() + std::vector { bridge("A1", "COM5"), bridge("B2", "COM6") });
    const std::vector<Candidate> expected {
        { Variant::Bridge, "COM5", "A1", "" },
        { Variant::Bridge, "COM6", "B2", "" },
        { Variant::Hub, "COM7", "", "5&2" },
    };
    const auto candidates = findCandidates(complete);
    // Has to stop the test on a difference, since the loop indexes both vectors by the expected
    // size.
    ASSERT_EQ(candidates.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(candidates[i].variant, expected[i].variant) << i;
        EXPECT_EQ(candidates[i].port, expected[i].port) << i;
        EXPECT_EQ(candidates[i].serial, expected[i].serial) << i;
        EXPECT_EQ(candidates[i].location, expected[i].location) << i;
    }

    // The hub and its port alone are not enough: without interface 02 and the device itself there
    // is no candidate.
    EXPECT_TRUE(findCandidates(ListedDevices({ hub.hub, hub.port, hub.interface00 })).empty());
}

// A selector picks among the candidates by what the records tell of them,
// and looks at no port: the registry below has no probe to make one.
TEST(AdapterSelector, MatchesCandidatesByIdentityOrPort)
{
    // Both bridges are given COM5 on purpose, so that one port selector has two matches.
    const ListedDevices registry(hub.all() + std::vector { bridge("A1", "COM5"), bridge("B2", "COM5") });
    // A value must match whole and in the same case: "serial:a1" and "serial:A" do not find A1.
    // The prefix fixes the field compared, so "serial:5&2" misses the hub whose location is 5&2.
    // Text without a prefix is a port, the same as with "port:".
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
        // The selector is dereferenced below, so an unparsed one has to end the test here.
        ASSERT_TRUE(selector) << c.selector;
        std::vector<std::string> ports;
        for (const Candidate& match : matchingCandidates(registry, *selector))
            ports.push_back(match.port);
        // Duplicates are kept: "COM5" gives two entries, one for each bridge, leaving the caller
        // able to see that the choice is ambiguous.
        EXPECT_EQ(ports, c.ports) << c.selector;
    }
    // A prefix with nothing after it is rejected when parsed, as is empty text. Otherwise
    // "serial:" could be taken for a search for candidates that have no serial, such as the hub.
    for (const char* empty : { "", "serial:", "usb:", "port:" })
        EXPECT_FALSE(parseAdapterSelector(empty)) << empty;
}

} // namespace
} // namespace korvan::discovery
