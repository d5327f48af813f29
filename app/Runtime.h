// The program's runtime: the framework's runtime with what Korvane itself keeps for its whole run,
// the palette, the menu bar and the bridge to the host.
#pragma once

#include "bridge/Bridge.h"
#include "framework/Platform.h"
#include "framework/Runtime.h"

#include <memory>

namespace korvane {

class MenuBar1;
class Window1;

class Runtime : public fw::Runtime {
public:
    // `bridge` serves the helper scripts and the activate event; nil: the KORVANE_BRIDGE folder when
    // that names one, else the platform's own answers.
    explicit Runtime(std::unique_ptr<fw::Platform> platform = fw::MakeNativePlatform(),
                     std::unique_ptr<bridge::Service> bridge = nullptr);
    ~Runtime() override;

    // The runtime alive now; NilObjectException when there is none.
    static Runtime& Current();

    // Starts the program: the menu bar, the palette, then the event loop until the palette closes.
    // Returns the exit code; 0 at once when another palette of the user's runs (it comes forward).
    int Run();

    bridge::Service& Bridge() { return *m_bridge; }

    // The palette made last (Window1's accessor keeps it here), and the menu bar once made.
    Window1* palette = nullptr;
    std::shared_ptr<MenuBar1> menuBar;

private:
    // Another launch of the program asked this one to come forward.
    void ComeForward();

    std::unique_ptr<bridge::Service> m_bridge;
};

} // namespace korvane
