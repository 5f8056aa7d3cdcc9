// port-settings.exe COMn
//
// Prints, on one line, what Windows reports of a port's line settings (the
// DCB's speed, framing, flag word and flow-control characters) and its
// time-outs, so that a test script can compare a port before and after a
// program used it. Exits 1 when the port cannot be opened or read.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: port-settings COMn\n");
        return 2;
    }
    const std::string path = std::string("\\\\.\\") + argv[1];
    const HANDLE port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open %s: error %lu\n", argv[1], GetLastError());
        return 1;
    }
    DCB dcb {};
    dcb.DCBlength = sizeof dcb;
    COMMTIMEOUTS timeouts {};
    const bool read = GetCommState(port, &dcb) && GetCommTimeouts(port, &timeouts);
    CloseHandle(port);
    if (!read) {
        std::fprintf(stderr, "cannot read the settings of %s: error %lu\n", argv[1], GetLastError());
        return 1;
    }
    // The flag bit-fields, as the one word after BaudRate that the driver reads.
    std::uint32_t flags = 0;
    std::memcpy(&flags, reinterpret_cast<const unsigned char*>(&dcb) + offsetof(DCB, BaudRate) + sizeof(DWORD),
                sizeof flags);
    std::printf("speed %lu bits %u parity %u stop %u flags 0x%08x xon %d xoff %d timeouts %lu %lu %lu %lu %lu\n",
                dcb.BaudRate, dcb.ByteSize, dcb.Parity, dcb.StopBits, flags, dcb.XonChar, dcb.XoffChar,
                timeouts.ReadIntervalTimeout, timeouts.ReadTotalTimeoutMultiplier, timeouts.ReadTotalTimeoutConstant,
                timeouts.WriteTotalTimeoutMultiplier, timeouts.WriteTotalTimeoutConstant);
    return 0;
}
