// What the Linux platform sets up in the process beyond fw::PrepareProcess (platform/Native.h).
#pragma once

namespace fw::linuxplatform {

// Once the toolkit has opened its display: a broken connection to it ends the process (with status
// 1, each window's Close run first by the runtime) without the toolkit's and Xlib's own lines.
void QuietDisplayConnectionLoss();

} // namespace fw::linuxplatform
