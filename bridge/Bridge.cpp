// The bridge's table and its current service.
#include "bridge/Bridge.h"

#include "framework/Dialogs.h"
#include "framework/Seams.h"

#include <cstdlib>

namespace korvane::bridge {
namespace {

std::unique_ptr<Service>& Installed() {
    static std::unique_ptr<Service> service;
    return service;
}

} // namespace

const Script* FindScript(std::string_view name) {
    for (const Script& script : kScripts) {
        if (script.name == name)
            return &script;
    }
    return nullptr;
}

std::string Call(std::string_view name, const std::vector<Argument>& arguments) {
    const Script* script = FindScript(name);
    if (script == nullptr)
        return {};
    std::string result = Current().Run(*script, arguments);
    return script->hasResult ? result : std::string();
}

std::optional<std::string> TryCall(std::string_view name, const std::vector<Argument>& arguments) {
    const Script* script = FindScript(name);
    if (script == nullptr)
        return std::nullopt;
    std::optional<std::string> result = Current().TryRun(*script, arguments);
    if (result && !script->hasResult)
        result->clear();
    return result;
}

void Install(std::unique_ptr<Service> service) {
    Installed() = std::move(service);
    fw::SetAppleEventSender([](const fw::AppleEvent& event) {
        return Current().SendAppleEvent(event.eventClass, event.eventID, event.creator);
    });
}

Service& Current() {
    if (!Installed())
        Install(MakeDefaultService());
    return *Installed();
}

std::unique_ptr<Service> MakeDefaultService() {
    const char* folder = std::getenv("KORVANE_BRIDGE");
    if (folder != nullptr && folder[0] != '\0')
        return MakeFolderService(folder);
    return MakePlatformService();
}

} // namespace korvane::bridge
