// The registry backend against a real registry: each case writes a "PortName"
// of some type and shape under a scratch key of the machine's hive, and reads
// it back through the backend; a device name made to appear in the system's
// list comes out as its record with that port. Writing there needs an
// administrator, which wine's user is; elsewhere the cases are skipped.
#include "discovery/device_registry.h"
#include "discovery/registry/device_registry_win.h"
#include "discovery/registry/windows_device_names.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <winternl.h>

#include <algorithm>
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
        EXPECT_EQ(readPortName(key), value.expected) << value.what;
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
        EXPECT_EQ(readPortName(key), expected) << expected;
    }
}

TEST_F(WinDeviceRegistryTest, MissingKeyOrValueGivesNoPortName)
{
    EXPECT_EQ(readPortName(deviceKey("withoutValue", nullptr)), std::nullopt);
    EXPECT_EQ(readPortName(ScratchRoot + "\\absent\\Device Parameters"), std::nullopt);
}

TEST(WinDeviceNameList, HoldsNamesAndEndsWithTheEmptyName)
{
    const std::string list = deviceNameList();
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list.substr(list.size() - 2), std::string(2, '\0'));
    EXPECT_FALSE(windows::splitDeviceNames(list).empty());
}

// A list longer than the first room given is asked for again in more room,
// not dropped: the machine's whole list, whatever the first capacity.
TEST(WinDeviceNameList, OutgrowingItsFirstRoomStillGivesTheWholeList)
{
    const std::string whole = deviceNameList();
    ASSERT_GT(whole.size(), 100u);
    for (const std::size_t firstCapacity : { 1u, 16u, 100u }) {
        const std::string grown = deviceNameList(firstCapacity);
        EXPECT_EQ(windows::splitDeviceNames(grown), windows::splitDeviceNames(whole))
            << "first capacity " << firstCapacity;
    }
}

// A name in the caller's DosDevices directory, which QueryDosDevice lists,
// for as long as the handle is held; nullptr where the system will not make it.
HANDLE linkDeviceName(const std::string& name)
{
    using CreateSymbolicLink = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PUNICODE_STRING);
    const auto create = reinterpret_cast<CreateSymbolicLink>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtCreateSymbolicLinkObject")));
    if (!create)
        return nullptr;
    std::wstring linkName = L"\\??\\" + std::wstring(name.begin(), name.end());
    std::wstring targetName = L"\\Device\\Null";
    UNICODE_STRING link { static_cast<USHORT>(linkName.size() * sizeof(wchar_t)),
                          static_cast<USHORT>(linkName.size() * sizeof(wchar_t)), linkName.data() };
    UNICODE_STRING target { static_cast<USHORT>(targetName.size() * sizeof(wchar_t)),
                            static_cast<USHORT>(targetName.size() * sizeof(wchar_t)), targetName.data() };
    OBJECT_ATTRIBUTES attributes {};
    InitializeObjectAttributes(&attributes, &link, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    HANDLE handle = nullptr;
    return create(&handle, STANDARD_RIGHTS_REQUIRED | 0x1, &attributes, &target) < 0 ? nullptr : handle;
}

// The backend reads the system's own list and the port under each COM port's
// key into the record the walks decide over.
TEST(WinDeviceRecords, ADeviceOfTheSystemIsItsRecordWithItsPort)
{
    const std::string name = "USB#VID_1A86&PID_55D3#KORVANTEST1#" + std::string(windows::ComPortClass);
    const std::string instanceKey = "SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_1A86&PID_55D3\\KORVANTEST1";
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, windows::portNameKeyPath(name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        GTEST_SKIP() << "no write access to HKEY_LOCAL_MACHINE";
    RegSetValueExA(key, "PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>("COM42"), 6);
    RegCloseKey(key);
    const HANDLE link = linkDeviceName(name);

    const auto records = makeSystemDeviceRegistry()->devices();

    RegDeleteTreeA(HKEY_LOCAL_MACHINE, instanceKey.c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, instanceKey.substr(0, instanceKey.rfind('\\')).c_str());
    if (!link)
        GTEST_SKIP() << "the system makes no device name for a test";
    CloseHandle(link);
    const DeviceRecord expected { DeviceKind::SerialPort, 0x1A86, 0x55D3, {}, "KORVANTEST1", "", "COM42" };
    EXPECT_NE(std::find(records.begin(), records.end(), expected), records.end());
}

} // namespace
} // namespace korvan::discovery
