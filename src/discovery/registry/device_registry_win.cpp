// The device registry of Windows: the system's own device-name list and the
// machine's registry, read as they are and turned into device records by
// windows_device_names.h.
//
// The name list comes from QueryDosDevice asked for every name at once. A
// machine with many devices lists more than the first buffer holds; the system
// then says ERROR_INSUFFICIENT_BUFFER without telling the size needed, so the
// buffer is doubled and the question asked again, up to MaxDeviceListCapacity.
// A list that never fits is not used at all, because one cut short could end
// inside a name; a list that fits is cut to the characters the system wrote,
// so the walks never read the unwritten rest of the buffer. A port name is
// the text value "PortName" of a device's key, read into a bounded buffer and
// cut at its first NUL, since the registry stores text with or without its
// terminator and will hold anything an installer put there. Both are read
// through the wide API and carried on as UTF-8, so a name in any script is
// kept whatever the user's code page.
#include "discovery/registry/device_registry_win.h"

#include "discovery/registry/windows_device_names.h"
#include "text/wide_text.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace korvan::discovery {
namespace {

// A port name is a handful of characters; a value that does not fit here is
// no port name.
constexpr DWORD PortNameCapacity = 256;

std::optional<std::string> readTextValue(HKEY key, const wchar_t* valueName)
{
    std::array<wchar_t, PortNameCapacity> buffer {};
    DWORD type = REG_NONE;
    DWORD size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t)); // in bytes
    const LSTATUS status
        = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    const std::wstring_view stored(buffer.data(), std::min<std::size_t>(size / sizeof(wchar_t), buffer.size()));
    return text::utf8Text(stored.substr(0, stored.find(L'\0')));
}

class WinDeviceRegistry final : public DeviceRegistry {
public:
    explicit WinDeviceRegistry(std::size_t firstListCapacity)
        : firstListCapacity_(firstListCapacity)
    {
    }

    std::vector<DeviceRecord> devices() const override
    {
        return windows::recordsOfList(deviceNameList(firstListCapacity_), readPortName);
    }

private:
    std::size_t firstListCapacity_;
};

} // namespace

std::string deviceNameList(std::size_t firstListCapacity)
{
    std::wstring list;
    for (std::size_t capacity = std::clamp<std::size_t>(firstListCapacity, 1, MaxDeviceListCapacity);; capacity *= 2) {
        list.assign(std::min(capacity, MaxDeviceListCapacity), L'\0');
        SetLastError(ERROR_SUCCESS);
        const DWORD stored = QueryDosDeviceW(nullptr, list.data(), static_cast<DWORD>(list.size()));
        // Some versions return a count and set the error when the list was cut.
        if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
            if (list.size() == MaxDeviceListCapacity)
                return {};
            continue;
        }
        if (stored == 0)
            return {};
        list.resize(std::min<std::size_t>(stored, list.size()));
        return text::utf8Text(list); // the NULs between the names stay NULs
    }
}

std::optional<std::string> readPortName(const std::string& keyPath)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, text::wideText(keyPath).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    auto portName = readTextValue(key, L"PortName");
    RegCloseKey(key);
    return portName;
}

std::unique_ptr<DeviceRegistry> makeWinDeviceRegistry(std::size_t firstListCapacity)
{
    return std::make_unique<WinDeviceRegistry>(firstListCapacity);
}

std::unique_ptr<DeviceRegistry> makeSystemDeviceRegistry() { return makeWinDeviceRegistry(FirstDeviceListCapacity); }

} // namespace korvan::discovery
