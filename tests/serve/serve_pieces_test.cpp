// The small decisions of the service, each a table: the command line, the
// token check, and the ids adapters are known by.
#include "serve/access_token.h"
#include "serve/adapter_roster.h"
#include "serve/serve_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvan::serve {
namespace {

// Each row fills either listen or problem; an empty problem means that the words must be accepted.
struct OptionsCase {
    std::vector<std::string_view> words;
    std::string listen;  // host:port when taken
    std::string problem; // part of the message when refused
};

TEST(ServeOptions, ListenBeyondLoopbackOnlyWithAToken)
{
    // Brackets are dropped from an IPv6 host, so [::1]:7361 compares as ::1:7361, and localhost
    // becomes 127.0.0.1. Addresses beyond loopback are refused until a token file is named. A host
    // name that merely begins like a loopback address is refused as well, and 65536 is one past
    // the highest port. A second value after --adapter is reported by its own text.
    const std::vector<OptionsCase> cases {
        { {}, "127.0.0.1:7361", "" },
        { { "--listen", "127.0.0.1:8080" }, "127.0.0.1:8080", "" },
        { { "--listen=127.0.0.1:8080" }, "127.0.0.1:8080", "" },
        { { "--listen", "localhost:0" }, "127.0.0.1:0", "" },
        { { "--listen", "[::1]:7361" }, "::1:7361", "" },
        { { "--listen", "0.0.0.0:7361" }, "", "--token-file" },
        { { "--listen", "192.168.1.20:7361" }, "", "--token-file" },
        { { "--listen", "192.168.1.20:7361", "--token-file", "t" }, "192.168.1.20:7361", "" },
        { { "--listen", "127.0.0.1.nip.example:80" }, "", "not an IP address" },
        { { "--listen", "127.0.0.1" }, "", "HOST:PORT" },
        { { "--listen", "127.0.0.1:65536" }, "", "not a port number" },
        { { "--listen", "[::1:80" }, "", "[ADDRESS]:PORT" },
        { { "--adapter" }, "", "--adapter" },
        { { "--frobnicate" }, "", "--frobnicate" },
        { { "--adapter", "serial:A1", "serial:B2" }, "", "serial:B2" },
        { { "--tls-cert", "cert.pem" }, "", "--tls-key" },
    };
    for (const OptionsCase& c : cases) {
        const auto parsed = parseServeOptions(c.words);
        if (c.problem.empty()) {
            // An ASSERT, since std::get on the other alternative would throw.
            ASSERT_TRUE(std::holds_alternative<ServeOptions>(parsed)) << c.listen;
            const auto& options = std::get<ServeOptions>(parsed);
            EXPECT_EQ(options.listenHost + ":" + std::to_string(options.listenPort), c.listen);
        } else {
            ASSERT_TRUE(std::holds_alternative<OptionsError>(parsed)) << c.problem;
            EXPECT_NE(std::get<OptionsError>(parsed).message.find(c.problem), std::string::npos)
                << std::get<OptionsError>(parsed).message;
        }
    }
}

TEST(AccessToken, AdmitsOnlyTheWholeTokenAsBearer)
{
    // The scheme matches in any letter case and a trailing blank is ignored, but the token itself
    // must match exactly: one character fewer, one more, or a last letter in the other case is
    // refused.
    const AccessToken token("0123456789abcdefXYZ");
    const std::vector<std::pair<std::string, bool>> cases {
        { "Bearer 0123456789abcdefXYZ", true },
        { "bearer 0123456789abcdefXYZ", true },
        { "BEARER 0123456789abcdefXYZ ", true },
        { "Bearer 0123456789abcdefXY", false },
        { "Bearer 0123456789abcdefXYZZ", false },
        { "Bearer 0123456789abcdefXYz", false },
        { "Basic 0123456789abcdefXYZ", false },
        { "0123456789abcdefXYZ", false },
        { "Bearer ", false },
        { "", false },
    };
    for (const auto& [header, admitted] : cases)
        EXPECT_EQ(token.admits(header), admitted) << header;
}

TEST(AccessToken, RefusesTokensThatAreShortOrCannotTravelInAHeader)
{
    // The first three are too short, the longest of them at 15 characters. The last two have 17
    // and 21, so it is the blank and the control character that rule them out.
    for (const char* weak : { "", "short", "fifteen-chars!!", "has a blank in it", "ctrl\x01-character-in-it" })
        EXPECT_THROW(AccessToken { weak }, std::runtime_error) << weak;
}

TEST(AdapterIds, AreMadeFromWhatStaysWithTheAdapterAndNeedNoEscaping)
{
    using discovery::Candidate;
    using discovery::Variant;
    // The serial number is preferred, then the USB position, then the last part of the port's
    // path. In the serial number the blank and the slash each become an underscore, so "A60 0/X"
    // gives A60_0_X.
    EXPECT_EQ(adapterIdOf(Candidate { Variant::Bridge, "/dev/ttyUSB0", "A60 0/X", "1-2" }), "serial-A60_0_X");
    EXPECT_EQ(adapterIdOf(Candidate { Variant::Hub, "/dev/ttyACM3", "", "1-2.3" }), "usb-1-2.3");
    EXPECT_EQ(adapterIdOf(Candidate { Variant::Hub, "/dev/ttyACM3", "", "" }), "port-ttyACM3");
    EXPECT_EQ(adapterIdOf(Candidate { Variant::Bridge, R"(\\.\COM12)", "", "" }), "port-COM12");
    // A selector yields an id of the same form as a candidate with that serial number, USB
    // position or path, so an adapter can be addressed by what the user typed.
    EXPECT_EQ(adapterIdOf(*discovery::parseAdapterSelector("serial:A600XYZ")), "serial-A600XYZ");
    EXPECT_EQ(adapterIdOf(*discovery::parseAdapterSelector("usb:1-2.3")), "usb-1-2.3");
    EXPECT_EQ(adapterIdOf(*discovery::parseAdapterSelector("/dev/serial/by-id/usb-x-if00")), "port-usb-x-if00");
}

} // namespace
} // namespace korvan::serve
