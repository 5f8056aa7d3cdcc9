// The registry backend against a real registry: each case writes a "PortName"
// of some type and shape under a scratch key of the machine's hive, and reads
// it back through the backend. Writing there needs an administrator, which
// wine's user is; elsewhere the cases are skipped.
#include "discovery/device_names.h"
#include "discovery/device_registry.h"
#include "discovery/registry/device_registry_win.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <optional>
#include <string>

namespace korvan::discovery {
namespace {

const std::string ScratchRoot = "SOFTWARE\\KorvanSwitchdeskTest";

struct StoredValue {
    const char* what;
    DWORD type;
    std::string bytes; // exactly as stored, terminator included or not
    std::optional<std::string> expected;
};

class WinDeviceRegistryTest : public testing::Test {
protected:
    void SetUp() override
    {
        HKEY root = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, ScratchRoot.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root,
                            nullptr)
            != ERROR_SUCCESS)
            GTEST_SKIP() << "no write access to HKEY_LOCAL_MACHINE";
        RegCloseKey(root);
    }

    void TearDown() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, ScratchRoot.c_str()); }

    // Creates <root>\<device>\Device Parameters, with "PortName" when given.
    static std::string deviceKey(const std::string& device, const StoredValue* portName)
    {
        const std::string path = ScratchRoot + "\\" + device + "\\Device Parameters";
        HKEY key = nullptr;
        EXPECT_EQ(
            RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        if (portName) {
            EXPECT_EQ(RegSetValueExA(key, "PortName", 0, portName->type,
                                     reinterpret_cast<const BYTE*>(portName->bytes.data()),
                                     static_cast<DWORD>(portName->bytes.size())),
                      ERROR_SUCCESS);
        }
        RegCloseKey(key);
        return path;
    }

    std::unique_ptr<DeviceRegistry> registry = makeSystemDeviceRegistry();
};

TEST_F(WinDeviceRegistryTest, ReadsPortNameAsTextOnlyAndUpToItsFirstNul)
{
    using namespace std::string_literals;
    const StoredValue cases[] = {
        { "text", REG_SZ, "COM7\0"s, "COM7" },
        { "expandable text, not expanded", REG_EXPAND_SZ, "%COM8%\0"s, "%COM8%" },
        { "text stored without its terminator", REG_SZ, "COM9", "COM9" },
        { "text with a second string after a NUL", REG_SZ, "COM1\0COM2\0"s, "COM1" },
        { "empty text", REG_SZ, "", "" },
        { "a list of texts", REG_MULTI_SZ, "COM3\0\0"s, std::nullopt },
        { "a number", REG_DWORD, "\x03\0\0\0"s, std::nullopt },
        { "bytes that spell a port", REG_BINARY, "COM4", std::nullopt },
        { "text too long for a port name", REG_SZ, "COM" + std::string(400, '5') + '\0', std::nullopt },
    };
    int device = 0;
    for (const StoredValue& value : cases) {
        const std::string key = deviceKey("device" + std::to_string(device++), &value);
        EXPECT_EQ(registry->readPortName(key), value.expected) << value.what;
    }
}

// Stored as UTF-16, as the system stores text; read as UTF-8 whatever the
// ANSI code page, so a character outside it is not lost.
TEST_F(WinDeviceRegistryTest, ReadsAPortNameInAnyScriptAsUtf8)
{
    const std::pair<std::wstring, std::string> names[] {
        { L"COM\u00C47",
          "COM\xc3\x84"
          "7" },                                                                       // COMÄ7
        { L"\u041F\u041E\u0420\u0422 COM8", "\xd0\x9f\xd0\x9e\xd0\xa0\xd0\xa2 COM8" }, // ПОРТ COM8
        { L"COM9 \U0001F50C", "COM9 \xf0\x9f\x94\x8c" }, // outside the BMP: a surrogate pair
    };
    int device = 0;
    for (const auto& [stored, expected] : names) {
        const std::string key = deviceKey("wide" + std::to_string(device++), nullptr);
        HKEY opened = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE, &opened), ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(opened, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(stored.c_str()),
                                 static_cast<DWORD>((stored.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        RegCloseKey(opened);
        EXPECT_EQ(registry->readPortName(key), expected) << expected;
    }
}

TEST_F(WinDeviceRegistryTest, MissingKeyOrValueGivesNoPortName)
{
    EXPECT_EQ(registry->readPortName(deviceKey("withoutValue", nullptr)), std::nullopt);
    EXPECT_EQ(registry->readPortName(ScratchRoot + "\\absent\\Device Parameters"), std::nullopt);
}

TEST(WinDeviceNameList, HoldsNamesAndEndsWithTheEmptyName)
{
    const std::string list = makeSystemDeviceRegistry()->deviceNameList();
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list.substr(list.size() - 2), std::string(2, '\0'));
    EXPECT_FALSE(splitDeviceNames(list).empty());
}

// A list longer than the first room given is asked for again in more room,
// not dropped: the machine's whole list, whatever the first capacity.
TEST(WinDeviceNameList, OutgrowingItsFirstRoomStillGivesTheWholeList)
{
    const std::string whole = makeSystemDeviceRegistry()->deviceNameList();
    ASSERT_GT(whole.size(), 100u);
    for (const std::size_t firstCapacity : { 1u, 16u, 100u }) {
        const std::string grown = makeWinDeviceRegistry(firstCapacity)->deviceNameList();
        EXPECT_EQ(splitDeviceNames(grown), splitDeviceNames(whole)) << "first capacity " << firstCapacity;
    }
}

} // namespace
} // namespace korvan::discovery
