// The Windows device registry with the room first given to the device-name
// list chosen by the caller, so that a test can make the list outgrow it.
#pragma once

#include "discovery/device_registry.h"

#include <cstddef>
#include <memory>

namespace korvan::discovery {

// What the system registry asks for first: enough for most machines.
inline constexpr std::size_t FirstDeviceListCapacity = 65'535;
// The largest list ever asked for; a system that claims more is not believed.
inline constexpr std::size_t MaxDeviceListCapacity = 16u << 20;

std::unique_ptr<DeviceRegistry> makeWinDeviceRegistry(std::size_t firstListCapacity);

} // namespace korvan::discovery
