// The bridge's table, and the calls the program makes through its service.
#include "bridge/Bridge.h"

#include "framework/Runtime.h"

namespace korvane::bridge {

// Scans the five-entry table for an exact name match; the returned pointer refers to the static
// table, so it stays valid for the whole program.
const Script* FindScript(std::string_view name) {
    for (const Script& script : kScripts) {
        if (script.name == name)
            return &script;
    }
    return nullptr;
}

Bridge::Bridge(std::unique_ptr<Service> service, const fw::Runtime& runtime)
    : m_service(std::move(service)), m_runtime(runtime) {}

// Returns early for an unknown name or while quitting, so the service is never reached then. A
// result from a script without one, such as acctivemyapp, is dropped.
std::string Bridge::Call(std::string_view name, const std::vector<Argument>& arguments) {
    const Script* script = FindScript(name);
    if (script == nullptr || m_runtime.Quitting())
        return {};
    std::string result = m_service->Run(*script, arguments);
    return script->hasResult ? result : std::string();
}

std::optional<std::string> Bridge::TryCall(std::string_view name, const std::vector<Argument>& arguments) {
    // Checked here, because CallTelling answers a default Outcome with failed false in these
    // cases, which would turn into an empty answer instead of nothing.
    if (FindScript(name) == nullptr || m_runtime.Quitting())
        return std::nullopt;
    Outcome outcome = CallTelling(name, arguments);
    if (outcome.failed)
        return std::nullopt;
    return outcome.result;
}

Outcome Bridge::CallTelling(std::string_view name, const std::vector<Argument>& arguments) {
    const Script* script = FindScript(name);
    if (script == nullptr || m_runtime.Quitting())
        return {};
    Outcome outcome = m_service->RunTelling(*script, arguments);
    if (!script->hasResult)
        outcome.result.clear();
    return outcome;
}

// Unlike the script calls, this is passed to the service even while quitting.
bool Bridge::SendAppleEvent(const std::string& eventClass, const std::string& eventID,
                            const std::string& creator) {
    return m_service->SendAppleEvent(eventClass, eventID, creator);
}

void Bridge::WatchFront(std::function<void()> changed) {
    m_service->WatchFront(std::move(changed));
}

} // namespace korvane::bridge
