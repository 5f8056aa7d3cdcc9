/*
 * Turns the link's line settings and waits into the structures the Win32 serial driver takes,
 * making no driver call itself. The DCB is edited in place, so it must already hold the driver's
 * values, while the timeouts are built from the waits alone.
 */
#include "link/line_settings_win.h"

#include <algorithm>

namespace korvan::link {
namespace {

BYTE parityCode(Parity parity)
{
    switch (parity) {
    case Parity::Odd:
        return ODDPARITY;
    case Parity::Even:
        return EVENPARITY;
    case Parity::None:
        break;
    }
    return NOPARITY;
}

// Kept below MAXDWORD, which the driver reads as a mode rather than a length.
DWORD milliseconds(std::chrono::milliseconds wait)
{
    // Clamping happens in the wide count type before the cast, so a negative wait becomes 0
    // instead of wrapping to a huge DWORD.
    return static_cast<DWORD>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, MAXDWORD - 1));
}

} // namespace

void putLineSettings(DCB& dcb, const LineSettings& line)
{
    dcb.BaudRate = line.bitsPerSecond;
    dcb.ByteSize = static_cast<BYTE>(line.dataBits);
    dcb.Parity = parityCode(line.parity);
    dcb.StopBits = line.stopBits == StopBits::Two ? TWOSTOPBITS : ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = line.parity != Parity::None;
    dcb.fOutxCtsFlow = line.flowControl == FlowControl::RtsCts;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = line.dtrOn ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = FALSE;
    dcb.fOutX = line.flowControl == FlowControl::XonXoff;
    dcb.fInX = line.flowControl == FlowControl::XonXoff;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    // Under RTS/CTS the driver moves RTS itself, so rtsOn is ignored here.
    if (line.flowControl == FlowControl::RtsCts)
        dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    else
        dcb.fRtsControl = line.rtsOn ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
    // If set, a framing or parity error would stop all reads and writes until ClearCommError is
    // called.
    dcb.fAbortOnError = FALSE;
    dcb.fDummy2 = 0;
}

// At 5 ms per byte a 10-byte write gets 50 ms; a writePerByte of zero leaves writes without any
// timeout.
COMMTIMEOUTS commTimeoutsFor(const PortWaits& waits)
{
    const DWORD read = milliseconds(waits.read);
    // MAXDWORD, MAXDWORD and 0 has no documented meaning; MAXDWORD, 0 and 0 is
    // the documented "return at once".
    return {
        .ReadIntervalTimeout = MAXDWORD,
        .ReadTotalTimeoutMultiplier = read == 0 ? 0 : MAXDWORD,
        .ReadTotalTimeoutConstant = read,
        .WriteTotalTimeoutMultiplier = milliseconds(waits.writePerByte),
        .WriteTotalTimeoutConstant = 0,
    };
}

} // namespace korvan::link
