// The Windows device registry and the two readings it is made of, so that a
// test can check each against the system and make the list outgrow the room
// first given to it.
#pragma once

#include "discovery/device_registry.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace korvan::discovery {

// What the system registry asks for first: enough for most machines.
inline constexpr std::size_t FirstDeviceListCapacity = 65'535;
// The largest list ever asked for; a system that claims more is not believed.
inline constexpr std::size_t MaxDeviceListCapacity = 16u << 20;

// The system's device-name list (see windows_device_names.h), first asked
// for in the room given; empty when it cannot be had or never fits.
std::string deviceNameList(std::size_t firstListCapacity = FirstDeviceListCapacity);

// The text value "PortName" under a key path of HKEY_LOCAL_MACHINE, cut at
// its first NUL; nothing when the key or value is missing or is not text.
std::optional<std::string> readPortName(const std::string& keyPath);

std::unique_ptr<DeviceRegistry> makeWinDeviceRegistry(std::size_t firstListCapacity);

} // namespace korvan::discovery
