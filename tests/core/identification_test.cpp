// Identification hands its findings on as a value, from the probe that
// decided the result.
#include "core/identification.h"

#include "support/scripted_adapter.h"

#include <gtest/gtest.h>

namespace korvan::core {
namespace {

using testing::ScriptedAdapter;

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

TEST(IdentifyOnPort, KeepsThePortOpenOnlyAfterSuccessWhenAsked)
{
    ScriptedAdapter adapter;
    EXPECT_EQ(identifyOnPort("ttyX", *adapter.link, AfterProbe::KeepOpen).result, link::ResultCode::LinkOk);
    EXPECT_TRUE(adapter.port->isOpen());

    ScriptedAdapter silent;
    silent.port->adapter = nullptr;
    const Identification unanswered = identifyOnPort("ttyX", *silent.link, AfterProbe::KeepOpen);
    EXPECT_EQ(unanswered.result, link::ResultCode::LinkNoAnswer);
    EXPECT_FALSE(silent.port->isOpen());
}

TEST(IdentifyOnPort, ReportsWhyAPortFailed)
{
    ScriptedAdapter refused;
    refused.port->failAt["open"] = 1;
    const Identification failed = identifyOnPort("ttyX", *refused.link);
    EXPECT_EQ(failed.result, link::ResultCode::LinkPortError);
    EXPECT_EQ(failed.failure.systemText, "scripted failure of open");
    EXPECT_FALSE(failed.lineState);
}

TEST(IdentifyOnPort, ADeviceWithoutAPortNameIsNotOpenedAsEmptyText)
{
    ScriptedAdapter adapter;
    const Identification found = identifyOnPort("", *adapter.link);
    EXPECT_EQ(found.result, link::ResultCode::LinkPortError);
    EXPECT_EQ(found.failure.systemText, "the system names no port for the adapter");
    EXPECT_TRUE(adapter.port->calls.empty());
}

} // namespace
} // namespace korvan::core
