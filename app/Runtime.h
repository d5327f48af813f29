// The program's runtime: the framework's runtime with what Korvane itself keeps for its whole run,
// the bridge to the host, and the palette's home (the palette and the menu bar).
#pragma once

#include "bridge/Bridge.h"
#include "framework/Platform.h"
#include "framework/Runtime.h"
#include "palette/PaletteHome.h"
#include "platform/Native.h"

#include <memory>
#include <vector>

namespace korvane {

class Runtime : public fw::Runtime, public PaletteHome {
public:
    // `bridge` serves the helper scripts and the activate event; nil: the KORVANE_BRIDGE folder when
    // that names one, else the platform's own answers. The helper scripts' host is the first host;
    // `hosts` are the platform's own after it.
    explicit Runtime(std::unique_ptr<fw::Platform> platform = fw::MakeNativePlatform(),
                     std::unique_ptr<bridge::Service> bridge = nullptr,
                     std::vector<std::unique_ptr<bridge::Host>> hosts = bridge::MakeNativeHosts());
    ~Runtime() override;

    // Starts the program: the menu bar, the palette, then the event loop until the palette closes.
    // Returns the exit code; 0 at once when another palette of the user's runs (it comes forward).
    int Run();

    fw::Runtime& Framework() override { return *this; }
    bridge::Bridge& Bridge() override { return m_bridge; }
    bridge::Hosts& Hosts() override { return m_hosts; }

private:
    // Another launch of the program asked this one to come forward.
    void ComeForward();

    bridge::Bridge m_bridge;
    bridge::Hosts m_hosts;
};

// The service the program starts with: the KORVANE_BRIDGE folder when that names one, else the
// platform's own.
std::unique_ptr<bridge::Service> MakeDefaultService(fw::Runtime& runtime);

} // namespace korvane
