// The platform's own bridge on Linux: X11 (EWMH) for the front application and activation, the host
// stand-in's local socket for the host's version and for running scripts.
#pragma once

#include "bridge/Bridge.h"

#include <memory>

namespace korvane::bridge {

std::unique_ptr<Service> MakeLinuxPlatformService();

} // namespace korvane::bridge
