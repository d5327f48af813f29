// The bridge's table, and calls through the runtime's service.
#include "bridge/Bridge.h"

#include "app/Runtime.h"

#include <cstdlib>

namespace korvane::bridge {

const Script* FindScript(std::string_view name) {
    for (const Script& script : kScripts) {
        if (script.name == name)
            return &script;
    }
    return nullptr;
}

std::string Call(std::string_view name, const std::vector<Argument>& arguments) {
    const Script* script = FindScript(name);
    Runtime& runtime = Runtime::Current();
    if (script == nullptr || runtime.Quitting())
        return {};
    std::string result = runtime.Bridge().Run(*script, arguments);
    return script->hasResult ? result : std::string();
}

std::optional<std::string> TryCall(std::string_view name, const std::vector<Argument>& arguments) {
    if (FindScript(name) == nullptr || Runtime::Current().Quitting())
        return std::nullopt;
    Outcome outcome = CallTelling(name, arguments);
    if (outcome.failed)
        return std::nullopt;
    return outcome.result;
}

Outcome CallTelling(std::string_view name, const std::vector<Argument>& arguments) {
    const Script* script = FindScript(name);
    Runtime& runtime = Runtime::Current();
    if (script == nullptr || runtime.Quitting())
        return {};
    Outcome outcome = runtime.Bridge().RunTelling(*script, arguments);
    if (!script->hasResult)
        outcome.result.clear();
    return outcome;
}

void WatchFront(std::function<void()> changed) {
    Runtime::Current().Bridge().WatchFront(std::move(changed));
}

std::unique_ptr<Service> MakeDefaultService(fw::Runtime& runtime) {
    const char* folder = std::getenv("KORVANE_BRIDGE");
    if (folder != nullptr && folder[0] != '\0')
        return MakeFolderService(folder);
    return MakePlatformService(runtime);
}

} // namespace korvane::bridge
