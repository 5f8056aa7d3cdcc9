// The adapter's state as korvanctl and the service print it, and the one
// rule for text that is not UTF-8.
#include "report/adapter_json.h"

#include <gtest/gtest.h>

#include <utility>

namespace korvan::report {
namespace {

using nlohmann::ordered_json;

TEST(AdapterJson, StateKeysInTheirOrder)
{
    EXPECT_EQ(jsonText(ordered_json(AdapterState { "/dev/ttyUSB0", 0x2000, 0x3F })),
              R"({"port":"/dev/ttyUSB0","firmware":"0x2000","generation":"KORVAN v2.0 SWITCHDESK","mask":"0x3f",)"
              R"("offered":["pin15","kline","pin1","pin9","ddl-tx","ddl-clk"],)"
              R"("lines":{"pin15":true,"kline":true,"pin1":true,"pin9":true,"ddl-tx":true,"ddl-clk":true}})");
    // Old firmware offers pin 15 alone, yet every line shows as the adapter
    // reported it; bits 6 and 7 stay in the mask.
    EXPECT_EQ(jsonText(ordered_json(AdapterState { "COM3", 0x00AB, 0xC2 })),
              R"({"port":"COM3","firmware":"0x00ab","generation":"KORVAN v1.0-v1.4 SWITCHDESK","mask":"0xc2",)"
              R"("offered":["pin15"],)"
              R"("lines":{"pin15":false,"kline":true,"pin1":false,"pin9":false,"ddl-tx":false,"ddl-clk":false}})");
}

// Valid UTF-8 passes as it is; whatever is not becomes U+FFFD, one for a
// sequence cut short and one for each other byte that starts no character.
TEST(AdapterJson, TextThatIsNotUtf8)
{
    const std::string fffd = "\xef\xbf\xbd";
    const std::pair<std::string, std::string> cases[] {
        { "a\"b\\c/d", R"("a\"b\\c/d")" },
        { std::string("\n\t\x01\x1f", 4), R"("\n\t\u0001\u001f")" },
        { std::string("a\0b", 3), R"("a\u0000b")" },
        { "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x8c", "\"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x8c\"" },
        { "/dev/tty\xff", "\"/dev/tty" + fffd + "\"" },
        { "\x80x", "\"" + fffd + "x\"" },                                // continuation byte without a lead
        { "\xe2\x82", "\"" + fffd + "\"" },                              // sequence cut at the end
        { "\xe2\x82(", "\"" + fffd + "(\"" },                            // cut by another character
        { "\xc0\xaf", "\"" + fffd + fffd + "\"" },                       // overlong '/'
        { "\xed\xa0\x80", "\"" + fffd + fffd + fffd + "\"" },            // surrogate
        { "\xf4\x90\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\"" }, // above U+10FFFF
    };
    for (const auto& [text, json] : cases) {
        EXPECT_EQ(jsonText(ordered_json(text)), json) << testing::PrintToString(text);
        EXPECT_EQ(jsonText(nlohmann::json(text)), json) << testing::PrintToString(text);
    }
}

} // namespace
} // namespace korvan::report
