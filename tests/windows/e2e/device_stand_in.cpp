// device-stand-in.exe NAME PORT READY_FILE
//
// Makes a device appear to discovery as a plugged-in adapter would: NAME in
// the system's device-name list and PORT as the "PortName" of its registry
// key. The name is an NT symbolic link in the caller's DosDevices directory,
// which QueryDosDevice lists; it lasts as long as this process holds it, so
// the program stays until READY_FILE (which it creates once all is in place)
// is deleted, then removes the registry key and ends. For tests under wine,
// where no driver makes such names; on Windows it needs an administrator for
// the machine's registry. PORT is read from the wide command line and stored
// as the system stores text, in UTF-16, so it may be in any script.
#include "discovery/registry/windows_device_names.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>
#include <winternl.h>

#include <cstdio>
#include <string>

namespace {

using CreateSymbolicLink = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PUNICODE_STRING);

constexpr ACCESS_MASK SymbolicLinkAllAccess = STANDARD_RIGHTS_REQUIRED | 0x1;

std::wstring widened(const std::string& text) { return std::wstring(text.begin(), text.end()); }

UNICODE_STRING unicodeString(std::wstring& text)
{
    UNICODE_STRING string {};
    string.Buffer = text.data();
    string.Length = static_cast<USHORT>(text.size() * sizeof(wchar_t));
    string.MaximumLength = string.Length;
    return string;
}

// The link's handle, or nullptr with the status printed.
HANDLE linkDeviceName(const std::string& name)
{
    const auto create = reinterpret_cast<CreateSymbolicLink>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtCreateSymbolicLinkObject")));
    if (!create) {
        std::fprintf(stderr, "device-stand-in: ntdll has no NtCreateSymbolicLinkObject\n");
        return nullptr;
    }
    std::wstring linkName = L"\\??\\" + widened(name);
    std::wstring targetName = L"\\Device\\Null";
    UNICODE_STRING link = unicodeString(linkName);
    UNICODE_STRING target = unicodeString(targetName);
    OBJECT_ATTRIBUTES attributes {};
    InitializeObjectAttributes(&attributes, &link, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    HANDLE handle = nullptr;
    const NTSTATUS status = create(&handle, SymbolicLinkAllAccess, &attributes, &target);
    if (status < 0) {
        std::fprintf(stderr, "device-stand-in: NtCreateSymbolicLinkObject failed, status 0x%08lx\n",
                     static_cast<unsigned long>(status));
        return nullptr;
    }
    return handle;
}

bool writePortName(const std::string& keyPath, const std::wstring& port)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return false;
    const LSTATUS status = RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(port.c_str()),
                                          static_cast<DWORD>((port.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

// The second word of the wide command line: argv holds it in the ANSI code
// page, where a character of another script is already lost.
std::wstring widePortArgument()
{
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring port = words && count > 2 ? words[2] : L"";
    LocalFree(words);
    return port;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: device-stand-in NAME PORT READY_FILE\n");
        return 2;
    }
    const std::string name = argv[1];
    const std::string deviceKey = korvan::discovery::windows::deviceKeyPath(name);
    const std::string readyFile = argv[3];

    const HANDLE link = linkDeviceName(name);
    if (!link)
        return 1;
    if (!writePortName(deviceKey + std::string(korvan::discovery::windows::DeviceParametersKey), widePortArgument())) {
        std::fprintf(stderr, "device-stand-in: cannot write PortName under HKLM\\%s\n", deviceKey.c_str());
        return 1;
    }
    const HANDLE ready = CreateFileA(readyFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (ready == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "device-stand-in: cannot create %s\n", readyFile.c_str());
        return 1;
    }
    CloseHandle(ready);

    while (GetFileAttributesA(readyFile.c_str()) != INVALID_FILE_ATTRIBUTES)
        Sleep(50);

    // The device's key, and its parent (the hardware id) when nothing else is under it.
    const std::string instanceKey = deviceKey.substr(0, deviceKey.find_last_not_of('\\') + 1);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, instanceKey.c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, instanceKey.substr(0, instanceKey.rfind('\\')).c_str());
    CloseHandle(link);
    return 0;
}
