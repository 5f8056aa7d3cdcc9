// The API's decisions against a scripted adapter: what a switch writes and
// answers, leases over a clock the test moves, failures of the port and the
// adapter, and answers that stay valid JSON whatever the system's names hold.
#include "serve/desk_api.h"

#include "support/scripted_adapter.h"
#include "support/scripted_registry.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace korvan::serve {
namespace {

using core::testing::Bytes;
using core::testing::ScriptedAdapter;
using nlohmann::json;

constexpr const char* Port = "/dev/ttyK0";
// The id in the path is "port-" followed by the last part of the port's path.
constexpr const char* Adapter = "/api/v1/adapters/port-ttyK0";

// Requests go straight into DeskApi::handle(), with no socket. The callbacks given to the API tie
// it to this fixture: it takes its link from adapter_, reads the time from now_ and reports into
// events_. A test sets these up, sends requests, and compares the answers with the frames the
// adapter saw.
class DeskApiTest : public ::testing::Test {
protected:
    // The link is moved out of adapter_, so it can be handed over once per fixture. The registry
    // lists no ports, which leaves the selector as the one source of adapters.
    explicit DeskApiTest(std::string port = Port)
        : api_({ *discovery::parseAdapterSelector(port) }, { std::nullopt, { "127.0.0.1:7361" } },
               { [] {
                    return std::make_unique<ctl::testing::ScriptedRegistry>(std::vector<std::string> {}, std::nullopt);
                },
                 [this] { return std::move(adapter_.link); }, [this] { return now_; },
                 [this](std::string_view event, const std::string& data) {
                     // The event name is copied into a string because a view may not outlast the
                     // call. Parsing at once makes malformed event data fail the test.
                     events_.emplace_back(event, json::parse(data));
                 } })
    {
    }

    // The body is parsed whatever the status, so an error answer that is not JSON throws and fails
    // the test too. The host is the one the fixture gives the API at construction.
    std::pair<int, json> send(std::string method, std::string target, std::string body = {}, std::string lease = {})
    {
        HttpRequest request { std::move(method),  std::move(target), "127.0.0.1:7361", {}, {},
                              "application/json", std::move(lease),  std::move(body) };
        const HttpResponse response = api_.handle(request);
        return { response.status, json::parse(response.body) };
    }

    // Picks out the three-byte 0x5E frames, which carry a mask, and leaves out other traffic such
    // as status reads.
    std::vector<Bytes> writes() const
    {
        std::vector<Bytes> masks;
        for (const Bytes& frame : adapter_.frames()) {
            if (frame.size() == 3 && frame[0] == 0x5E)
                masks.push_back(frame);
        }
        return masks;
    }

    ScriptedAdapter adapter_;
    Clock::time_point now_ {};
    std::vector<std::pair<std::string, json>> events_;
    // Declared last, so the members its callbacks use are built before it and destroyed after it.
    DeskApi api_;
};

TEST_F(DeskApiTest, ASwitchIsBuiltOnTheStateAnotherProgramLeftAndAnswersWhatTheAdapterReports)
{
    adapter_.mask = 0x84; // pin 9 and bit 7, set by another program
    // Both changes go into one write: 0x84 | 0x01 = 0x85, and without 0x04 that is 0x81. Bit 7,
    // which neither list names, is kept.
    const auto [status, state] = send("POST", std::string(Adapter) + "/lines", R"({"on": ["pin15"], "off": ["pin9"]})");
    EXPECT_EQ(status, 200);
    EXPECT_EQ(state["before"], "0x84");
    EXPECT_EQ(state["mask"], "0x81");
    EXPECT_EQ(writes(), (std::vector<Bytes> { { 0x5E, 0x01, 0x81 } }));
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].first, "state");
    EXPECT_EQ(events_[0].second["mask"], "0x81");
}

TEST_F(DeskApiTest, LeasesGiveOneHolderTheLinesUntilGivenBackOrRunOut)
{
    const std::string lines = std::string(Adapter) + "/lines";
    const std::string lease = std::string(Adapter) + "/lease";
    const auto [granted, taken] = send("POST", lease, R"({"holder": "nightly", "seconds": 60})");
    ASSERT_EQ(granted, 200);
    const std::string id = taken["lease"];
    EXPECT_EQ(id.size(), 32u);

    struct Step {
        const char* what;
        std::string method, target, body, lease;
        int status;
    };
    // The order matters: the steps run against the lease granted above, with the clock standing
    // still. Reading needs no lease, while switching, taking over and giving back do. The last
    // step renews for 120 seconds from now, replacing the first 60.
    const std::vector<Step> steps {
        { "a switch without the lease", "POST", lines, R"({"on": ["pin1"]})", "", 423 },
        { "a switch with another id", "POST", lines, R"({"on": ["pin1"]})", std::string(32, '0'), 423 },
        { "another holder's lease", "POST", lease, R"({"holder": "manual", "seconds": 5})", "", 423 },
        { "giving back without the id", "DELETE", lease, "", "", 423 },
        { "a read", "GET", Adapter, "", "", 200 },
        { "the holder's switch", "POST", lines, R"({"on": ["pin1"]})", id, 200 },
        { "the holder's renewal", "POST", lease, R"({"holder": "nightly", "seconds": 120})", id, 200 },
    };
    for (const Step& step : steps) {
        const auto [status, body] = send(step.method, step.target, step.body, step.lease);
        EXPECT_EQ(status, step.status) << step.what;
        if (status == 423) {
            // A refusal names the current holder, so the caller can tell who has the lines.
            EXPECT_EQ(body["error"]["holder"], "nightly") << step.what;
        }
    }
    // The holder's switch is the one write; the refused ones must not have reached the adapter.
    EXPECT_EQ(writes().size(), 1u);

    // At 119 seconds the renewed lease still holds, although the original 60 have long passed. One
    // second more reaches 120 exactly, and the lease counts as over at that instant.
    now_ += std::chrono::seconds(119);
    EXPECT_EQ(send("POST", lines, R"({"off": ["pin1"]})").first, 423);
    now_ += std::chrono::seconds(1);
    EXPECT_EQ(send("POST", lines, R"({"off": ["pin1"]})").first, 200) << "the renewed lease ran out";

    const auto [again, retaken] = send("POST", lease, R"({"holder": "manual", "seconds": 5})");
    ASSERT_EQ(again, 200);
    // A new lease gets a new id, so the expired one cannot be used to act for the next holder.
    EXPECT_NE(retaken["lease"], id);
    EXPECT_EQ(send("DELETE", lease, "", retaken["lease"]).first, 200);
    EXPECT_EQ(send("POST", lines, R"({"on": ["pin1"]})").first, 200);
}

TEST_F(DeskApiTest, MalformedLeaseRequestsAreRefused)
{
    const std::string lease = std::string(Adapter) + "/lease";
    for (const char* body : { R"({"holder": "", "seconds": 5})", R"({"holder": "x", "seconds": 0})",
                              R"({"holder": "x", "seconds": 86401})", R"({"holder": "x", "seconds": 1.5})",
                              R"({"holder": "x\u0007", "seconds": 5})", R"({"holder": "x"})", "[]" }) {
        const auto [status, answer] = send("POST", lease, body);
        EXPECT_EQ(status, 400) << body;
        EXPECT_EQ(answer["error"]["kind"], "usage") << body;
    }
}

TEST_F(DeskApiTest, APortHeldByAnotherProgramIs503WithRetryAfterAndNothingWritten)
{
    // Far more refusals than one request could use up, so retrying the open cannot succeed.
    adapter_.port->opensRefusedAsBusy = 1'000'000;
    // Built by hand because send() drops the headers, and Retry-After is checked here.
    HttpRequest request {
        "POST", std::string(Adapter) + "/lines", "127.0.0.1:7361", {}, {}, "application/json", {}, R"({"on": ["pin9"]})"
    };
    const HttpResponse response = api_.handle(request);
    EXPECT_EQ(response.status, 503);
    EXPECT_EQ(json::parse(response.body)["error"]["kind"], "port");
    EXPECT_EQ(response.headers, (std::vector<std::pair<std::string, std::string>> { { "Retry-After", "1" } }));
    EXPECT_TRUE(writes().empty());
}

TEST(DeskApiDiscovery, ServesWhatDiscoveryFindsAtEachRequest)
{
    std::vector<std::string> ports { "/dev/ttyUSB0", "/dev/ttyUSB1" };
    // With no selector given, the API depends on the registry for its adapters. ports is captured
    // by reference, so each registry made later sees the list as it is then.
    DeskApi api({}, { std::nullopt, { "127.0.0.1:7361" } },
                { [&] { return std::make_unique<ctl::testing::ScriptedRegistry>(ports, std::nullopt); },
                  [] { return std::make_unique<link::AdapterLink>(); } });
    // Reduces each adapter to id, variant and port, so that the comparison does not depend on the
    // other fields.
    const auto list = [&] {
        const HttpResponse response = api.handle({ "GET", "/api/v1/adapters", "127.0.0.1:7361", {}, {}, {}, {}, {} });
        EXPECT_EQ(response.status, 200);
        json ids = json::array();
        for (const json& adapter : json::parse(response.body))
            ids.push_back({ adapter["id"], adapter["variant"], adapter["port"] });
        return ids;
    };
    EXPECT_EQ(list(),
              json::parse(R"([["serial-A0", "bridge", "/dev/ttyUSB0"], ["serial-A1", "bridge", "/dev/ttyUSB1"]])"));

    ports.pop_back(); // unplugged
    EXPECT_EQ(list(), json::parse(R"([["serial-A0", "bridge", "/dev/ttyUSB0"]])"));
    // An id listed a moment ago must stop resolving once its port is gone, so no earlier listing
    // may be reused.
    const HttpResponse gone = api.handle({ "GET", "/api/v1/adapters/serial-A1", "127.0.0.1:7361", {}, {}, {}, {}, {} });
    EXPECT_EQ(gone.status, 404);
}

class ByteNameTest : public DeskApiTest {
protected:
    // The bytes 0xFF and 0xFE cannot occur in UTF-8. The K after them is no hex digit, so it ends
    // the escape and stays a letter.
    ByteNameTest()
        : DeskApiTest("/dev/tty\xff\xfeK")
    {
    }
};

TEST_F(ByteNameTest, APortNameThatIsNotUtf8StillGivesValidJson)
{
    const HttpResponse list = api_.handle({ "GET", "/api/v1/adapters", "127.0.0.1:7361", {}, {}, {}, {}, {} });
    ASSERT_EQ(list.status, 200);
    const json adapters = json::parse(list.body);
    ASSERT_EQ(adapters.size(), 1u);
    // In the id each bad byte becomes an underscore, which keeps it usable in a request path, as
    // the next request shows.
    EXPECT_EQ(adapters[0]["id"], "port-tty__K");
    const auto [status, state] = send("GET", "/api/v1/adapters/port-tty__K");
    EXPECT_EQ(status, 200);
    // The port field replaces each of the two bytes with U+FFFD instead, so the value is valid
    // text but no longer the exact device name.
    EXPECT_EQ(state["port"], "/dev/tty\xEF\xBF\xBD\xEF\xBF\xBDK");
}

} // namespace
} // namespace korvan::serve
