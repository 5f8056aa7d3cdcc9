// The firmware rules and the judgement of status replies.
#include "core/adapter_lines.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvan::core {
namespace {

// The rows up to 0x2FFF come in pairs, the first and last word of a range, so a boundary that is
// off by one fails: 0x0FFF and 0x1000 must give different captions. From 0x3000 up the caption
// carries no version.
TEST(ModelCaption, ChosenByTheTopFourBits)
{
    const std::pair<std::uint16_t, std::string_view> cases[] {
        { 0x0000, "KORVAN v1.0-v1.4 SWITCHDESK" }, { 0x0FFF, "KORVAN v1.0-v1.4 SWITCHDESK" },
        { 0x1000, "KORVAN v1.9 SWITCHDESK" },      { 0x1FFF, "KORVAN v1.9 SWITCHDESK" },
        { 0x2000, "KORVAN v2.0 SWITCHDESK" },      { 0x2FFF, "KORVAN v2.0 SWITCHDESK" },
        { 0x3000, "KORVAN SWITCHDESK" },           { 0x8000, "KORVAN SWITCHDESK" },
        { 0xFFFF, "KORVAN SWITCHDESK" },
    };
    for (const auto& [firmware, caption] : cases)
        EXPECT_EQ(modelCaption(firmware), caption) << std::hex << firmware;
}

TEST(Firmware, BelowVersion1000SwitchesPin15Only)
{
    // 0x0FFF is the last word below the boundary and 0x1000 the first above it; 0xF000 would turn
    // negative in a signed 16-bit comparison.
    EXPECT_EQ(switchableBits(0x0FFF), 0x01);
    for (std::uint16_t firmware : { 0x1000, 0x2000, 0x3000, 0xF000 })
        EXPECT_EQ(switchableBits(firmware), 0xFF) << std::hex << firmware;
}

TEST(StatusMask, OnlyAWholeReadPinsReplyWithOnePayloadByte)
{
    using Bytes = std::vector<std::uint8_t>;
    // A mask of 0x00 is a valid answer and must stay distinct from nullopt, which means that no
    // mask was read.
    const std::pair<Bytes, std::optional<std::uint8_t>> cases[] {
        { { 0x5D, 1, 0xC1 }, 0xC1 },
        { { 0x5D, 1, 0x00 }, 0x00 },
        { { 0x00, 0, 0x00 }, std::nullopt },    // nothing came
        { { 0x5D, 2, 0x3F, 0 }, std::nullopt }, // right command, wrong length
        { { 0x5E, 1, 0x3F }, std::nullopt },    // another command's reply
        { { 0x5D, 1 }, std::nullopt },          // too short to hold a mask
    };
    for (const auto& [reply, mask] : cases)
        EXPECT_EQ(statusMask(reply), mask);
}

} // namespace
} // namespace korvan::core
