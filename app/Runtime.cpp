// Korvane's runtime.
#include "app/Runtime.h"

#include "bridge/HelperScriptsHost.h"
#include "framework/Dialogs.h"
#include "palette/Window1.h"
#include "palette/menus/MenuBar1.h"

#include <cstdlib>

namespace korvane {

Runtime::Runtime(std::unique_ptr<fw::Platform> platform, std::unique_ptr<bridge::Service> bridge,
                 std::vector<std::unique_ptr<bridge::Host>> hosts)
    : fw::Runtime(std::move(platform)),
      m_bridge(bridge ? std::move(bridge) : MakeDefaultService(*this), *this) {
    m_hosts.Add(bridge::MakeHelperScriptsHost(m_bridge));
    for (auto& host : hosts)
        m_hosts.Add(std::move(host));
    appleEventSender = [this](const fw::AppleEvent& event) {
        return m_bridge.SendAppleEvent(event.eventClass, event.eventID, event.creator);
    };
}

Runtime::~Runtime() {
    // The windows refer to the menu bar and call the bridge; they go first.
    ReleaseWindows();
    palette = nullptr;
    menuBar.reset();
}

int Runtime::Run() {
    Starting();
    // One palette per user: a later launch brings the running one forward and ends, with a failure
    // when the running one could not be asked.
    switch (GetPlatform().ClaimSingleInstance(
        [this] { fw::Dispatch("another launch", [this] { ComeForward(); }); })) {
    case fw::Platform::InstanceClaim::Ours:
        break;
    case fw::Platform::InstanceClaim::Forwarded:
        return 0;
    case fw::Platform::InstanceClaim::NoAnswer:
        return 1;
    }
    m_hosts.PrepareAll();
    // A quit asked for before the palette opened ends the run here: nothing was read, nothing is saved.
    fw::Dispatch("start-up", [this] {
        MenuBar1::Accessor();
        if (!Quitting())
            Window1::Accessor();
    });
    return RunLoop();
}

void Runtime::ComeForward() {
    if (palette == nullptr || !palette->IsOpen())
        return;
    palette->SetVisible(true);
    m_bridge.Call("acctivemyapp");
}

std::unique_ptr<bridge::Service> MakeDefaultService(fw::Runtime& runtime) {
    const char* folder = std::getenv("KORVANE_BRIDGE");
    if (folder != nullptr && folder[0] != '\0')
        return bridge::MakeFolderService(folder);
    return bridge::MakePlatformService(runtime);
}

} // namespace korvane
