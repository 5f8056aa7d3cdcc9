// The device registry of Windows: the system's own device-name list and the
// machine's registry, read as they are.
//
// The name list comes from QueryDosDevice asked for every name at once into a
// buffer of DeviceListCapacity characters. A list that does not fit is not
// used at all, because one cut short could end inside a name. A port name is
// the text value "PortName" of a device's key, read into a bounded buffer and
// cut at its first NUL, since the registry stores text with or without its
// terminator and will hold anything an installer put there.
#include "device_names.h"
#include "device_registry.h"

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

std::optional<std::string> readTextValue(HKEY key, const char* valueName)
{
    std::array<char, PortNameCapacity> text {};
    DWORD type = REG_NONE;
    DWORD size = static_cast<DWORD>(text.size());
    const LSTATUS status
        = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    const std::string_view stored(text.data(), std::min<std::size_t>(size, text.size()));
    return std::string(stored.substr(0, stored.find('\0')));
}

class WinDeviceRegistry final : public DeviceRegistry {
public:
    std::string deviceNameList() const override
    {
        std::string list(DeviceListCapacity, '\0');
        SetLastError(ERROR_SUCCESS);
        const DWORD stored = QueryDosDeviceA(nullptr, list.data(), static_cast<DWORD>(list.size()));
        if (stored == 0 || GetLastError() == ERROR_INSUFFICIENT_BUFFER)
            return {};
        list.resize(stored);
        return list;
    }

    std::optional<std::string> readPortName(const std::string& keyPath) const override
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return std::nullopt;
        auto portName = readTextValue(key, "PortName");
        RegCloseKey(key);
        return portName;
    }

    bool isPortName(const std::string& value) const override { return IsComPortName(value); }
};

} // namespace

std::unique_ptr<DeviceRegistry> makeSystemDeviceRegistry()
{
    return std::make_unique<WinDeviceRegistry>();
}

} // namespace korvan::discovery
