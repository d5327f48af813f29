// The host applications the palette runs scripts in, each one object behind one interface: the host
// the program began with (reached through the five helper scripts) and the desktop applications of
// the platform (Inkscape, GIMP). The palette holds one list of them and asks it which host runs a
// file, whose window is in front, and to bring a host forward. Hosts answer with typed outcomes; the
// palette alone turns them into the user's words.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::bridge {

// How a run in a host ended, or why it never began.
struct RunOutcome {
    enum class Status {
        Ran,               // the script ran and ended well
        NotRunning,        // the host is not running, found before the run was sent
        Absent,            // the run was sent, and no host was there to take it
        NeedsRestart,      // the host runs, but started before Korvane made it ready
        NoDocument,        // the host has nothing open to run the script on
        Failed,            // the script raised or aborted; `detail`: its last lines
        Unfinished,        // the script did not reach its end, and said nothing
        Stopped,           // ended from the palette
        StoppedUnanswered, // ended from the palette, and the host has not answered since
        NoAnswer,          // the host did not answer in time
        Garbled,           // the host answered with something that is no answer to what it was asked
        Refused,           // the host would not run it; `detail`: the host's own words, when it gave any
        HostQuit,          // the host ended during the run
        BusError,          // the connection to the host failed; `detail`: the bus's own text
        NotPassable,       // the file's path cannot be handed to this host
        NotReady,          // Korvane's side of the host could not be made ready; `detail`: the system's text
        NoRequest,         // the run's request could not be written; `detail`: the system's text
    };
    Status status = Status::Ran;
    std::string detail;
    bool operator==(const RunOutcome&) const = default;
};

// How surely a host runs a file.
enum class Claim : std::uint8_t {
    None,      // not at all
    ByName,    // its extension is one the host runs
    ByContent, // the file itself says it is for this host (a Python file's imports)
};

// What a run stopped from the palette leaves in the host.
enum class AfterStop : std::uint8_t {
    CannotStop,       // runs are over before the palette can offer to stop them
    DocumentAsBefore, // the document is as before the run
    ChangesSoFarStay, // the changes the script made until the stop stay in the image
};

// What asking a host to come forward did.
enum class Forward : std::uint8_t {
    Brought,    // it was asked to the front
    NoWindow,   // it has no window to bring (it may still run)
    NotRunning, // it is not running: the user is to start it
};

// One file to run: the name the row shows (its extension decides) and the file's absolute path.
struct ScriptFile {
    std::string name;
    std::string path;
};

class Host {
public:
    virtual ~Host() = default;
    // The host's name, as the user's messages give it ("Inkscape").
    virtual std::string_view Name() const = 0;
    // Whether the host runs files of this name, by the name alone; reads nothing.
    virtual bool RunsByName(std::string_view name) const = 0;
    // How surely the host runs the file; may read the file at `path` (a Python file's imports). The
    // default: ByName where RunsByName holds.
    virtual Claim Claims(std::string_view name, const std::string& path) const {
        (void)path;
        return RunsByName(name) ? Claim::ByName : Claim::None;
    }
    // Whether the front application's answer (an X11 class, a Wayland app id) names this host.
    virtual bool IsFront(std::string_view front) const = 0;
    // Made ready when the program starts (what the host needs installed, say); problems are said on
    // standard error, and the run that meets them says them to the user.
    virtual void Prepare() {}
    // Runs the script; `done` is told how it ended, on the event loop, exactly once. A host whose runs
    // hold the palette up until they end (the helper scripts') tells `done` before Start returns;
    // the others return at once. Start is called only when no run of this host is in flight.
    virtual void Start(const ScriptFile& script, std::function<void(RunOutcome)> done) = 0;
    // Ends the run in flight, if any: `done` then gets Stopped.
    virtual void Stop() = 0;
    virtual AfterStop WhatStopLeaves() const = 0;
    virtual Forward BringForward() = 0;
};

// The extension of a name as the helper scripts' host reads it: the text after the last "."; the whole
// name when it holds no "."; empty when it ends with ".".
std::string_view LastField(std::string_view name);
// The text after the last "." of a name; empty when it holds none.
std::string_view Extension(std::string_view name);
// Whether `extension` is one of `extensions`, letter case ignored (an empty one never is).
bool OneOf(std::string_view extension, std::span<const std::string_view> extensions);
// Whether the front application's answer is one of `names`, letter case ignored.
bool NamedBy(std::string_view front, std::span<const std::string_view> names);

// Whether Python source imports `module` (a top-level module: "inkex"), itself or one of its parts,
// in an import statement at the start of a line: "import inkex", "import os, inkex.paths as p",
// "from inkex import Effect", "from inkex.paths import Path". Comments and strings are not parsed.
bool SourceImports(std::string_view source, std::string_view module);
// The same for the first part of the file at `path` (what a script's imports fit in); false for a
// file that cannot be read.
bool FileImports(const std::string& path, std::string_view module);

// The hosts of the run, in the order they were added: the first is the one messages give the front
// back to until the user has had a host in front.
class Hosts {
public:
    void Add(std::unique_ptr<Host> host);
    // The host that runs the file: of those that claim it, the one that claims it most surely, and of
    // equally sure ones the one seen in front last (else the one added first). nullptr for none.
    Host* ForFile(std::string_view name, const std::string& path) const;
    // Whether some host runs files of this name, by the name alone.
    bool AnyRunsByName(std::string_view name) const;
    // The host the front application's answer names; nullptr for none.
    Host* InFront(std::string_view front) const;
    // The host was seen in front just now.
    void SeenInFront(const Host& host);
    // The host seen in front last, else the first added (the one messages give the front back to);
    // nullptr when there is none.
    Host* LastInFront() const;
    void PrepareAll();
    std::span<const std::unique_ptr<Host>> All() const { return m_hosts; }

private:
    std::vector<std::unique_ptr<Host>> m_hosts;
    std::vector<std::uint64_t> m_seen; // per host, when it was last seen in front (0: never)
    std::uint64_t m_sightings = 0;
};

} // namespace korvane::bridge
