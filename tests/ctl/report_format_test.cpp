// What the tool prints for given facts, as text and as JSON.
#include "ctl/report_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvan::ctl {
namespace {

using discovery::Variant;

// The mask 0x49 sets bits 0, 3 and 6. Bit 0 is pin15 and bit 3 is pin1, so the rows do not follow
// bit numbers: pin1 stands third but is not bit 2. Bit 6 belongs to no line and shows only in the
// hex mask.
TEST(KorvanctlReportFormat, StateAsText)
{
    EXPECT_EQ(formatState({ "/dev/pts/3", 0x2000, 0x49 }, false),
              "port /dev/pts/3\n"
              "firmware 0x2000 (KORVAN v2.0 SWITCHDESK)\n"
              "mask 0x49\n"
              "pin15    connected   pin 15 to pins 4 and 5\n"
              "kline    open        K-LINE TX to pin 15\n"
              "pin1     connected   pin 1 to pins 4 and 5\n"
              "pin9     open        pin 9 to pins 4 and 5\n"
              "ddl-tx   open        DDL-TX on pin 13\n"
              "ddl-clk  open        DDL-CLK on pin 10\n");
}

TEST(KorvanctlReportFormat, StateOnOldFirmwareMarksTheLinesItDoesNotSwitch)
{
    // Mask 0x02 sets only kline, a line this firmware cannot switch. The row must still say
    // connected, because the state is what was reported; the note is added to it.
    const std::string text = formatState({ "COM3", 0x0105, 0x02 }, false);
    EXPECT_NE(text.find("firmware 0x0105 (KORVAN v1.0-v1.4 SWITCHDESK)\n"), std::string::npos);
    // The line break right after the description proves that pin15, which this firmware does
    // switch, carries no note.
    EXPECT_NE(text.find("pin15    open        pin 15 to pins 4 and 5\n"), std::string::npos);
    EXPECT_NE(text.find("kline    connected   K-LINE TX to pin 15 (not switchable on this firmware)\n"),
              std::string::npos);
}

// The shape itself is the service's too (report/adapter_json.h); here, that
// korvanctl prints it as one line.
TEST(KorvanctlReportFormat, StateAsJsonIsOneLine)
{
    // 0xC2 is bits 7, 6 and 1: kline alone is true, and the two high bits survive only in "mask".
    // Firmware 0x00AB keeps its leading zeros and prints in lower case.
    EXPECT_EQ(formatState({ "COM3", 0x00AB, 0xC2 }, true),
              R"({"port":"COM3","firmware":"0x00ab","generation":"KORVAN v1.0-v1.4 SWITCHDESK","mask":"0xc2",)"
              R"("offered":["pin15"],)"
              R"("lines":{"pin15":false,"kline":true,"pin1":false,"pin9":false,"ddl-tx":false,"ddl-clk":false}})"
              "\n");
}

// One list of candidates with both of its expected forms, so text and JSON are checked against the
// same facts.
struct ListCase {
    const char* name;
    std::vector<ListedCandidate> candidates;
    std::string text;
    std::string json;
};

TEST(KorvanctlReportFormat, Candidates)
{
    // An absent outcome adds neither firmware nor error; a probed one adds exactly one of them.
    // Missing values print as "-" or "(no port)" in text, but in JSON a missing serial or location
    // is null and a missing port is "". The serial "B\n2" goes through printableName in the
    // expected text because its printed form differs between platforms, while the JSON escape is
    // the same everywhere.
    const ListCase cases[] {
        { "none", {}, "", "[]\n" },
        { "not probed",
          { { { Variant::Bridge, "/dev/ttyUSB0", "A600XYZ", "1-2.3" }, std::nullopt },
            { { Variant::Hub, "" }, std::nullopt } },
          "bridge /dev/ttyUSB0  serial A600XYZ  usb 1-2.3\n"
          "hub    (no port)  serial -  usb -\n",
          R"([{"variant":"bridge","port":"/dev/ttyUSB0","serial":"A600XYZ","location":"1-2.3"},)"
          R"({"variant":"hub","port":"","serial":null,"location":null}])"
          "\n" },
        { "probed",
          { { { Variant::Bridge, "/dev/ttyUSB0" }, ProbeOutcome { 0x0105, {} } },
            { { Variant::Bridge, "/dev/ttyUSB1", "B\n2" }, ProbeOutcome { std::nullopt, "no answer" } },
            { { Variant::Hub, "/dev/ttyACM0", {}, "1-1.1" }, ProbeOutcome { 0x3001, {} } } },
          "bridge /dev/ttyUSB0  serial -  usb -  firmware 0x0105 (KORVAN v1.0-v1.4 SWITCHDESK)  lines pin15\n"
          "bridge /dev/ttyUSB1  serial "
              + printableName("B\n2")
              + "  usb -  error: no answer\n"
                "hub    /dev/ttyACM0  serial -  usb 1-1.1  firmware 0x3001 (KORVAN SWITCHDESK)  lines "
                "pin15,kline,pin1,pin9,ddl-tx,ddl-clk\n",
          R"([{"variant":"bridge","port":"/dev/ttyUSB0","serial":null,"location":null,"firmware":"0x0105",)"
          R"("generation":"KORVAN v1.0-v1.4 SWITCHDESK"},)"
          R"({"variant":"bridge","port":"/dev/ttyUSB1","serial":"B\n2","location":null,"error":"no answer"},)"
          R"({"variant":"hub","port":"/dev/ttyACM0","serial":null,"location":"1-1.1","firmware":"0x3001",)"
          R"("generation":"KORVAN SWITCHDESK"}])"
          "\n" },
    };
    for (const ListCase& c : cases) {
        EXPECT_EQ(formatCandidates(c.candidates, false), c.text) << c.name;
        EXPECT_EQ(formatCandidates(c.candidates, true), c.json) << c.name;
    }
}

TEST(KorvanctlReportFormat, NamesOfBits)
{
    // Names come in bit order, joined by commas: 0x0A is bits 1 and 3. Bits without a line are
    // given by number, so 0xC1 becomes pin15, bit 6 and bit 7.
    EXPECT_EQ(namesOfBits(0x00), "");
    EXPECT_EQ(namesOfBits(0x0A), "kline, pin1");
    EXPECT_EQ(namesOfBits(0xC1), "pin15, bit 6, bit 7");
}

} // namespace
} // namespace korvan::ctl
