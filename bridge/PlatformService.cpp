// The platform's own bridge. Not yet wired to the desktop: every script answers the empty text and
// the activate event is not sent.
#include "bridge/Bridge.h"

namespace korvane::bridge {
namespace {

class NoPlatformService : public Service {
public:
    std::string Run(const Script&, const std::vector<Argument>&) override { return {}; }
    bool SendAppleEvent(const std::string&, const std::string&, const std::string&) override { return false; }
};

} // namespace

std::unique_ptr<Service> MakePlatformService() {
    return std::make_unique<NoPlatformService>();
}

} // namespace korvane::bridge
