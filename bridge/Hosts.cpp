// The list of hosts, and the name tests they share.
#include "bridge/Hosts.h"

#include "framework/Text.h"

#include <fstream>

namespace korvane::bridge {

// The helper scripts' host reads a dotless name whole, so "js" gives "js" here while Extension
// gives empty; "a.b.jsx" gives "jsx" in both.
std::string_view LastField(std::string_view name) {
    std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

std::string_view Extension(std::string_view name) {
    std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

// An empty extension is refused before the loop, so a name ending in "." matches nothing even if a
// list held an empty entry.
bool OneOf(std::string_view extension, std::span<const std::string_view> extensions) {
    if (extension.empty())
        return false;
    for (std::string_view known : extensions) {
        if (fw::TextEquals(extension, known))
            return true;
    }
    return false;
}

bool NamedBy(std::string_view front, std::span<const std::string_view> names) {
    for (std::string_view name : names) {
        if (fw::TextEquals(front, name))
            return true;
    }
    return false;
}

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    return text;
}

// Whether a dotted module name ("inkex.paths") is `module` or one of its parts.
bool IsModule(std::string_view name, std::string_view module) {
    // With module "inkex", "inkex" and "inkex.paths" match, while "inkexfoo" fails because the
    // character after the prefix must be a dot.
    return name.starts_with(module) && (name.size() == module.size() || name[module.size()] == '.');
}

// The dotted name at the start of `text`.
std::string_view DottedName(std::string_view text) {
    std::size_t end = 0;
    // The name ends at a space, tab, comma, semicolon, parenthesis or "#": "inkex.paths as p"
    // gives "inkex.paths".
    while (end < text.size() && !IsSpace(text[end]) && text[end] != ',' && text[end] != ';' &&
           text[end] != '(' && text[end] != '#')
        ++end;
    return text.substr(0, end);
}

bool LineImports(std::string_view line, std::string_view module) {
    line = TrimLeft(line);
    // "from" must be followed by a space or tab, so "fromage" is not a statement; only the one
    // name after it is tested.
    if (line.starts_with("from") && line.size() > 4 && IsSpace(line[4]))
        return IsModule(DottedName(TrimLeft(line.substr(4))), module);
    // The same space rule keeps "importlib x" from being read as an import.
    if (!line.starts_with("import") || line.size() <= 6 || !IsSpace(line[6]))
        return false;
    line = line.substr(6);
    // "import a, b.c as d": each name up to its comma.
    for (;;) {
        line = TrimLeft(line);
        if (IsModule(DottedName(line), module))
            return true;
        // "import os, inkex": "os" fails, the text after the comma is trimmed, and "inkex" matches
        // on the next pass.
        std::size_t comma = line.find(',');
        if (comma == std::string_view::npos)
            return false;
        line.remove_prefix(comma + 1);
    }
}

} // namespace

bool SourceImports(std::string_view source, std::string_view module) {
    while (!source.empty()) {
        // Lines are split on "\n" alone; the last line, with no newline after it, is still tested
        // before the loop ends.
        std::size_t end = source.find('\n');
        std::string_view line = source.substr(0, end);
        if (LineImports(line, module))
            return true;
        if (end == std::string_view::npos)
            break;
        source.remove_prefix(end + 1);
    }
    return false;
}

bool FileImports(const std::string& path, std::string_view module) {
    // Only the first 64 KiB are read: an import after that point is not found.
    constexpr std::size_t kMostRead = 64 * 1024;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::string source(kMostRead, '\0');
    file.read(source.data(), static_cast<std::streamsize>(source.size()));
    // gcount is the number of bytes actually read, so a shorter file shrinks the buffer to its own
    // size.
    source.resize(static_cast<std::size_t>(file.gcount()));
    return SourceImports(source, module);
}

void Hosts::Add(std::unique_ptr<Host> host) {
    m_hosts.push_back(std::move(host));
    // m_seen stays index-for-index with m_hosts; 0 means never seen in front.
    m_seen.push_back(0);
}

Host* Hosts::ForFile(std::string_view name, const std::string& path) const {
    // The file is read only when more than one host runs files of its name.
    std::size_t byName = 0;
    for (const auto& host : m_hosts)
        byName += host->RunsByName(name) ? 1 : 0;
    Host* best = nullptr;
    Claim bestClaim = Claim::None;
    std::uint64_t bestSeen = 0;
    for (std::size_t i = 0; i < m_hosts.size(); ++i) {
        Host& host = *m_hosts[i];
        // Claims, which may read the file, runs only when two or more hosts take the name;
        // otherwise the name alone decides.
        Claim claim = byName > 1              ? host.Claims(name, path)
                      : host.RunsByName(name) ? Claim::ByName
                                              : Claim::None;
        if (claim == Claim::None)
            continue;
        // Ties need a strictly later sighting, so among hosts never seen (all 0) the one added
        // first keeps the choice.
        if (best == nullptr || claim > bestClaim || (claim == bestClaim && m_seen[i] > bestSeen)) {
            best = &host;
            bestClaim = claim;
            bestSeen = m_seen[i];
        }
    }
    return best;
}

bool Hosts::AnyRunsByName(std::string_view name) const {
    for (const auto& host : m_hosts) {
        if (host->RunsByName(name))
            return true;
    }
    return false;
}

Host* Hosts::InFront(std::string_view front) const {
    for (const auto& host : m_hosts) {
        if (host->IsFront(front))
            return host.get();
    }
    return nullptr;
}

void Hosts::SeenInFront(const Host& host) {
    for (std::size_t i = 0; i < m_hosts.size(); ++i) {
        if (m_hosts[i].get() == &host)
            m_seen[i] = ++m_sightings;
    }
}

Host* Hosts::LastInFront() const {
    // Starting from the first host with lastSeen 0 makes it the answer when no host has been seen
    // yet.
    Host* last = m_hosts.empty() ? nullptr : m_hosts.front().get();
    std::uint64_t lastSeen = 0;
    for (std::size_t i = 0; i < m_hosts.size(); ++i) {
        if (m_seen[i] > lastSeen) {
            last = m_hosts[i].get();
            lastSeen = m_seen[i];
        }
    }
    return last;
}

void Hosts::PrepareAll() {
    for (const auto& host : m_hosts)
        host->Prepare();
}

} // namespace korvane::bridge
