// What both windows do alike before they are first shown.
//
// The discovery step is the one of the program's command line: the device
// walks over the system's devices, or one probe of the port the user named.
// The window is then centred, frame included, on the work area of the
// primary screen; the toolkits only measure and move.
#pragma once

#include "core/identification.h"
#include "link/adapter_link.h"
#include "panel/model/panel_layout.h"

#include <functional>
#include <optional>
#include <string>

namespace korvan::panel {

// Finds the adapter and identifies it through the link.
using DiscoveryStep = std::function<core::Identification(link::AdapterLink&)>;

// The one adapter adapter names when given (a selector as the user typed
// it; one that names nothing ends as not found, saying why), else the walks
// when port is empty, else one probe of port.
DiscoveryStep discoveryStep(const std::string& port, const std::optional<std::string>& adapter = {});

// Where a frame of width by height goes to sit centred in workArea: its
// left and top, in the work area's coordinates.
Rect centredIn(const Rect& workArea, int width, int height);

} // namespace korvan::panel
