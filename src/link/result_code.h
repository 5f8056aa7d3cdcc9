// What opening the adapter's port, or finding the adapter, came to.
//
// One set of codes for the link and discovery: the link gives the first
// three, discovery adds AdapterNotFound for the case in which it probed
// nothing. The numbers are the adapter tools' long-standing result codes.
#pragma once

#include <cstdint>

namespace korvan::link {

enum class ResultCode : int {
    LinkOk = 0,
    LinkPortError = 8,
    LinkNoAnswer = 9,
    AdapterNotFound = 255,
};

// Whether opening identifies the adapter after setting up the port.
enum class Identify : std::uint8_t {
    No = 0,
    Yes = 1,
};

} // namespace korvan::link
