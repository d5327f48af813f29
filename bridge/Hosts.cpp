// The host profiles' questions, and the list of hosts.
#include "bridge/Hosts.h"

#include "framework/Text.h"

namespace korvane::bridge {

bool InFront(const HostProfile& profile, std::string_view front) {
    for (std::string_view name : profile.front) {
        if (fw::TextEquals(front, name))
            return true;
    }
    return false;
}

bool RunsFile(const HostProfile& profile, std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    std::string_view extension = name.substr(dot + 1);
    for (std::string_view file : profile.files) {
        if (fw::TextEquals(extension, file))
            return true;
    }
    return false;
}

const HostProfile* ScriptHostFor(std::string_view name) {
    for (const HostProfile* profile : kScriptHostProfiles) {
        if (RunsFile(*profile, name))
            return profile;
    }
    return nullptr;
}

ScriptHost* ScriptHosts::ForFile(std::string_view name) const {
    for (const auto& host : m_hosts) {
        if (RunsFile(host->Profile(), name))
            return host.get();
    }
    return nullptr;
}

ScriptHost* ScriptHosts::InFront(std::string_view front) const {
    for (const auto& host : m_hosts) {
        if (bridge::InFront(host->Profile(), front))
            return host.get();
    }
    return nullptr;
}

void ScriptHosts::PrepareAll() {
    for (const auto& host : m_hosts)
        host->Prepare();
}

} // namespace korvane::bridge
