// The Win32 serial backend's one error mapper: a system error code, as
// GetLastError gives it, to the link's PortError and the system's own words.
//
// The words come from FormatMessageW in the user's language, carried as
// UTF-8, with the code behind them. Windows
// refuses a COM port that another program holds with ERROR_ACCESS_DENIED, the
// same code it gives for a lack of rights; for a COM port that means "in
// use", and saying "access denied" alone would send the user off to run the
// program as an administrator, which changes nothing. So that code reads "in
// use" first and keeps the system's words after it.
#pragma once

#include "link/serial_port.h"

#include <string>

namespace korvan::link {

// code is a Win32 error code (a DWORD).
PortFailure portFailureOf(unsigned long code);

} // namespace korvan::link
