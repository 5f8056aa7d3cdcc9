// Identification hands its findings on as a value, from the probe that
// decided the result.
#include "core/identification.h"

#include "core/startup_decision.h"
#include "support/adapter_records.h"
#include "link/port_access_hint.h"
#include "support/scripted_adapter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

namespace korvan::core {
namespace {

using testing::ScriptedAdapter;

// The firmware and mask are set to unusual values so that defaults cannot pass for findings. No
// third argument is given, so the port must be closed on return even though the probe succeeded.
TEST(IdentifyOnPort, CarriesFirmwareAndLineStateAndClosesThePort)
{
    ScriptedAdapter adapter;
    adapter.firmware = 0x1234;
    adapter.mask = 0x2A;

    const Identification found = identifyOnPort("ttyX", *adapter.link);

    EXPECT_EQ(found.result, link::ResultCode::LinkOk);
    EXPECT_EQ(found.port, "ttyX");
    EXPECT_EQ(found.firmware, 0x1234);
    EXPECT_EQ(found.lineState, 0x2A);
    EXPECT_FALSE(adapter.port->isOpen());
}

// The same KeepOpen request is made twice, and only the outcome differs: a caller may go on using
// the port after LinkOk, but a failed probe must not leave it held.
TEST(IdentifyOnPort, KeepsThePortOpenOnlyAfterSuccessWhenAsked)
{
    ScriptedAdapter adapter;
    EXPECT_EQ(identifyOnPort("ttyX", *adapter.link, AfterProbe::KeepOpen).result, link::ResultCode::LinkOk);
    EXPECT_TRUE(adapter.port->isOpen());

    ScriptedAdapter silent;
    // With no adapter behind it, the port is expected to give LinkNoAnswer rather than
    // LinkPortError: silence is a different finding from a port that fails.
    silent.port->adapter = nullptr;
    const Identification unanswered = identifyOnPort("ttyX", *silent.link, AfterProbe::KeepOpen);
    EXPECT_EQ(unanswered.result, link::ResultCode::LinkNoAnswer);
    EXPECT_FALSE(silent.port->isOpen());
}

TEST(IdentifyOnPort, ReportsWhyAPortFailed)
{
    ScriptedAdapter refused;
    // The failure is scripted on the open step, and its words must come through unchanged in
    // systemWords.
    refused.port->failAt["open"] = 1;
    const Identification failed = identifyOnPort("ttyX", *refused.link);
    EXPECT_EQ(failed.result, link::ResultCode::LinkPortError);
    EXPECT_EQ(failed.failure.systemWords, "scripted failure of open");
    // No pins were read, so lineState must test false.
    EXPECT_FALSE(failed.lineState);
}

TEST(IdentifyOnPort, ADeviceWithoutAPortNameIsNotOpenedAsEmptyText)
{
    ScriptedAdapter adapter;
    const Identification found = identifyOnPort("", *adapter.link);
    EXPECT_EQ(found.result, link::ResultCode::LinkPortError);
    EXPECT_EQ(found.failure.systemWords, "the system names no port for the adapter");
    // An empty call list proves that the port was not touched at all; checking the result alone
    // would also accept a failed attempt to open "".
    EXPECT_TRUE(adapter.port->calls.empty());
}

// Devices with the port names the system gives them, in list order.
class DeviceList final : public discovery::DeviceRegistry {
public:
    // Takes the list by value and moves it in, so the registry stays independent of the test case
    // it was built from.
    explicit DeviceList(std::vector<std::pair<discovery::DeviceRecord, std::string>> devices)
        : devices_(std::move(devices))
    {
    }
    std::vector<discovery::DeviceRecord> devices() const override
    {
        std::vector<discovery::DeviceRecord> records;
        // The pair is copied, not bound by reference: the port name is written into the copy, and
        // devices_ stays as it was, as this const method requires.
        for (auto [record, port] : devices_) {
            record.port = port;
            records.push_back(record);
        }
        return records;
    }

private:
    std::vector<std::pair<discovery::DeviceRecord, std::string>> devices_;
};

// Answers replies to identify and read pins, Silent opens and accepts writes but queues no reply,
// and Refused fails in open().
enum class Behaviour { Answers, Silent, Refused };

// Several ports behind one link, each answering as an adapter, staying silent
// or refusing this user; a port it does not know does not exist.
class PortsByName final : public link::SerialPort {
public:
    explicit PortsByName(std::map<std::string, Behaviour> ports)
        : ports_(std::move(ports))
    {
    }
    bool open(const std::string& name) override
    {
        const auto it = ports_.find(name);
        if (it == ports_.end()) {
            failure_ = { link::PortError::NotFound, name + ": No such device" };
            return false;
        }
        if (it->second == Behaviour::Refused) {
            failure_ = { link::PortError::PermissionDenied, "Permission denied", 13 };
            return false;
        }
        // The behaviour is looked up once, at open; write() then consults answers_ and no longer
        // needs the port's name.
        answers_ = it->second == Behaviour::Answers;
        return open_ = true;
    }
    bool isOpen() const override { return open_; }
    void close() override { open_ = false; }
    // Purge, line settings, waits, writes and reads all report success, so open() is the one step
    // that can fail here and a failure in a result must stem from it.
    bool purge() override { return true; }
    bool setLine(const link::LineSettings&) override { return true; }
    bool setWaits(const link::PortWaits&) override { return true; }
    bool write(std::span<const std::uint8_t> bytes, std::size_t& written) override
    {
        // A silent port still reports all bytes as written, so the probe fails for want of an
        // answer and not because of a write error.
        written = bytes.size();
        if (!answers_)
            return true;
        // Only the first byte of a write is examined, so a write must not be empty and a request
        // must start with its command. Replies are command, length, payload: the identify reply
        // announces 3 bytes and carries 0, 0x20, 0x00. Assigning replaces whatever was left unread
        // from an earlier reply.
        if (bytes[0] == link::CmdIdentify)
            incoming_ = { link::CmdIdentify, 3, 0, 0x20, 0x00 };
        else if (bytes[0] == link::CmdReadPins)
            incoming_ = { link::CmdReadPins, 1, 0x05 };
        return true;
    }
    bool readByte(std::uint8_t& byte, std::size_t& count) override
    {
        // A true return with count 0 means that nothing has arrived, which is not an error. The
        // call comes back at once instead of waiting, and a silent port gives this answer every
        // time.
        count = 0;
        if (!incoming_.empty()) {
            byte = incoming_.front();
            incoming_.erase(incoming_.begin());
            count = 1;
        }
        return true;
    }
    const link::PortFailure& lastFailure() const override { return failure_; }

private:
    std::map<std::string, Behaviour> ports_;
    // Reply bytes not yet read: write() fills it and readByte() takes them from the front, one per
    // call.
    std::vector<std::uint8_t> incoming_;
    link::PortFailure failure_;
    bool open_ = false;
    bool answers_ = false;
};

// The permission advice reads the refused device node itself, so one refused
// port here is a real file: advice about any other port reads differently.
class RefusedNode {
public:
    // The random number in the name keeps test processes that share the temporary directory from
    // using, or removing, each other's file.
    RefusedNode()
        : path_(std::filesystem::path(::testing::TempDir())
                / ("korvan-refused-" + std::to_string(std::random_device()())))
    {
        // The temporary stream is closed at the end of this statement, so the file exists before
        // its permissions are changed.
        std::ofstream(path_).put('\n');
        // Sets the mode outright to 0660, whatever the umask gave the new file: owner and group
        // may read and write, others may do nothing.
        std::filesystem::permissions(path_,
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
                                         | std::filesystem::perms::group_read | std::filesystem::perms::group_write);
    }
    ~RefusedNode() { std::filesystem::remove(path_); }
    std::string name() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// One row of the table below: the devices listed, how each port behaves, and what the search must
// report. Rows are filled in by position, so the order of the fields matters.
struct NamedPortCase {
    // Also becomes the last part of the test's name, so it must be unique among the rows and hold
    // only letters, digits and underscores.
    const char* name;
    std::vector<std::pair<discovery::DeviceRecord, std::string>> devices; // device, port
    std::map<std::string, Behaviour> ports;
    link::ResultCode result;
    std::string port;    // the port named, and the one the advice is about
    std::string message; // of the window
    // Set in the rows whose deciding port is the refused node; in the others the advice must be
    // empty, even if a refused port was in the list.
    bool advised;        // whether a refusal adds advice
};

// GoogleTest finds this by argument type when it prints a parameter; without it a failing case
// would be shown as raw bytes.
void PrintTo(const NamedPortCase& c, std::ostream* os) { *os << c.name; }

// The character becomes a one-letter serial, so 'A' and 'B' give two distinct bridges. The port is
// left empty here because DeviceList fills it in from the pair.
discovery::DeviceRecord bridgeDevice(char serial) { return discovery::testing::bridgeAdapterPort({ serial }, ""); }
const discovery::DeviceRecord hubPortDevice = discovery::testing::hubAdapter("").port;
// The hub adapter's other four devices, which have no port of their own.
const std::vector<std::pair<discovery::DeviceRecord, std::string>> restOfHub {
    { discovery::testing::hubAdapter("").hub, "" },
    { discovery::testing::hubAdapter("").interface00, "" },
    { discovery::testing::hubAdapter("").interface02, "" },
    { discovery::testing::hubAdapter("").device, "" },
};

std::vector<std::pair<discovery::DeviceRecord, std::string>>
operator+(std::vector<std::pair<discovery::DeviceRecord, std::string>> a,
          const std::vector<std::pair<discovery::DeviceRecord, std::string>>& b)
{
    // The left operand was taken by value, so restOfHub can be appended for several rows without
    // being changed. That operand must be a typed vector, since a bare braced list cannot stand
    // beside +, hence the spelled-out type in the rows that use this.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Objects at namespace scope in one source file are built from top to bottom, so the file exists
// before node copies its name. It stays until the program exits, which covers every row that uses
// it.
const RefusedNode refusedNode;
const std::string node = refusedNode.name();

class NamedPort : public ::testing::TestWithParam<NamedPortCase> { };

// Whatever the walks met, a failure names the port whose probe decided it,
// with that probe's reason, and advice is about that port's device.
TEST_P(NamedPort, AFailureNamesThePortWhoseProbeDecidedIt)
{
    const NamedPortCase& c = GetParam();
    DeviceList registry(c.devices);
    // This link and those made by the factory below each get their own copy of the port table.
    link::AdapterLink link(std::make_unique<PortsByName>(c.ports));

    // Every candidate is probed at once, each on a link of its own.
    const Identification found = identifyBySearch(registry, link, AfterProbe::Close, [&] {
        // PortsByName keeps its open flag and unread bytes without a lock, so probes that run at
        // the same time must not share one. The lambda borrows c, which outlives the search.
        return std::make_unique<link::AdapterLink>(std::make_unique<PortsByName>(c.ports));
    });
    const StartupOutcome outcome = startupOutcome(found);

    EXPECT_EQ(found.result, c.result);
    EXPECT_EQ(found.port, c.port);
    EXPECT_EQ(outcome.message, c.message);
    // A search that does not end in a port error must carry no failure either. In
    // RefusedBridgeThenSilentBridge the refusal of the first port must not remain in a result that
    // names COM6.
    if (c.result == link::ResultCode::LinkPortError)
        EXPECT_EQ(core::portFailureWords(found.failure, found.port), c.port + ": Permission denied");
    else
        EXPECT_EQ(found.failure.error, link::PortError::None);
    // The hint is computed for the expected port, so advice about another port of the row would
    // not match.
    EXPECT_EQ(failureAdvice(found), c.advised ? link::portAccessHint(c.port, c.port) : "");
}

// A hub port listed without the hub's other devices is not probed: in the first row COM7 would
// answer, yet the result is LinkNoAnswer on COM6, and in the last row the lone port gives
// AdapterNotFound with no port named. With restOfHub added, the hub port counts. Where two ports
// are probed, the later one decides in these rows: a refused A followed by a silent B names COM6,
// and a silent COM6 followed by a refused hub names node.
INSTANTIATE_TEST_SUITE_P(
    Walks, NamedPort,
    ::testing::Values(NamedPortCase { "SilentBridgeAndALoneHubPort",
                                      { { bridgeDevice('A'), "COM6" }, { hubPortDevice, "COM7" } },
                                      { { "COM6", Behaviour::Silent }, { "COM7", Behaviour::Answers } },
                                      link::ResultCode::LinkNoAnswer,
                                      "COM6",
                                      "KORVAN NOT FOUND ON COM6!",
                                      false },
                      NamedPortCase { "RefusedBridgeAndALoneHubPort",
                                      { { bridgeDevice('A'), node }, { hubPortDevice, "COM7" } },
                                      { { node, Behaviour::Refused }, { "COM7", Behaviour::Refused } },
                                      link::ResultCode::LinkPortError,
                                      node,
                                      PortOpenErrorMessage,
                                      true },
                      NamedPortCase { "RefusedBridgeThenSilentBridge",
                                      { { bridgeDevice('A'), node }, { bridgeDevice('B'), "COM6" } },
                                      { { node, Behaviour::Refused }, { "COM6", Behaviour::Silent } },
                                      link::ResultCode::LinkNoAnswer,
                                      "COM6",
                                      "KORVAN NOT FOUND ON COM6!",
                                      false },
                      NamedPortCase { "SilentBridgeThenRefusedCompleteHub",
                                      std::vector<std::pair<discovery::DeviceRecord, std::string>> {
                                          { bridgeDevice('A'), "COM6" }, { hubPortDevice, node } }
                                          + restOfHub,
                                      { { "COM6", Behaviour::Silent }, { node, Behaviour::Refused } },
                                      link::ResultCode::LinkPortError,
                                      node,
                                      PortOpenErrorMessage,
                                      true },
                      NamedPortCase { "SilentBridgeThenAnsweringCompleteHub",
                                      std::vector<std::pair<discovery::DeviceRecord, std::string>> {
                                          { bridgeDevice('A'), "COM6" }, { hubPortDevice, "COM7" } }
                                          + restOfHub,
                                      { { "COM6", Behaviour::Silent }, { "COM7", Behaviour::Answers } },
                                      link::ResultCode::LinkOk,
                                      "COM7",
                                      "",
                                      false },
                      NamedPortCase { "ALoneHubPortIsNotFoundAndNotNamed",
                                      { { hubPortDevice, node } },
                                      { { node, Behaviour::Refused } },
                                      link::ResultCode::AdapterNotFound,
                                      "",
                                      NotFoundMessage,
                                      false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvan::core
