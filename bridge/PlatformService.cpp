// The platform's own bridge: each platform's answers live in a folder of their own beside this file
// (bridge/linux/ now; a macOS folder can join it).
#include "bridge/Bridge.h"

#if defined(__linux__)
#include "bridge/linux/LinuxPlatform.h"
#else
#include <iostream>
#endif

namespace korvane::bridge {

#if defined(__linux__)

std::unique_ptr<Service> MakePlatformService() {
    return MakeLinuxPlatformService();
}

#else

namespace {

// A platform not yet served: every script answers the empty text and no event is sent.
class NoPlatformService : public Service {
public:
    std::string Run(const Script& script, const std::vector<Argument>&) override {
        std::cerr << "korvane: bridge: " << script.name << ": not served on this platform" << std::endl;
        return {};
    }
    bool SendAppleEvent(const std::string&, const std::string&, const std::string&) override { return false; }
};

} // namespace

std::unique_ptr<Service> MakePlatformService() {
    return std::make_unique<NoPlatformService>();
}

#endif

} // namespace korvane::bridge
