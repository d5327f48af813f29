// The five helper scripts through which the palette reaches the host application and the desktop:
// their table, how a call is made, and who serves it.
#pragma once

#include "bridge/Hosts.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fw {
class Runtime;
}

namespace korvane::bridge {

// An integer argument travels as a 32-bit integer, anything else as text.
using Argument = std::variant<std::int32_t, std::string>;

struct Script {
    std::string_view name;
    int id;
    bool hasResult;
    int timeoutMs;            // 0: wait as long as the script runs
    bool everySecond = false; // a failure is reported when it begins and when it ends, not at each call
};

inline constexpr std::array<Script, 5> kScripts{{
    {"getAiVer", 168, true, 5000},        // asked once at start; a hung host must not stop the start
    {"frontAppli", 169, true, 500, true}, // asked every second on the event loop
    {"acctivemyapp", 170, false, 3000},   // before a message or dialog; a hung helper must not freeze us
    {"goas", 171, true, 0},               // the user's script runs as long as it runs
    {"gojs", 172, true, 0},
}};

// The activate event, sent after every message and dialog, is cut off after this long and then counts
// as not sent.
inline constexpr int kAppleEventTimeoutMs = 3000;

// The script of that name (exact), or nullptr.
const Script* FindScript(std::string_view name);

// A call's result text; whether the call failed (no start, no answer in time, a failed script: then
// there is no result at all, as opposed to an empty one); and, where the service can tell, why the
// host did not run what it was given (nothing when it did its work, or when the service cannot tell).
struct Outcome {
    std::string result;
    bool failed = false;
    std::optional<RunOutcome> why;
};

// Serves the scripts and the activate event. Implementations report their own failures on standard
// error, one line each, and answer the empty text (or false) for them.
class Service {
public:
    virtual ~Service() = default;
    virtual std::string Run(const Script& script, const std::vector<Argument>& arguments) = 0;
    // As Run, telling why the call failed where the service knows. A service that cannot tell answers
    // Run's result and no failure.
    virtual Outcome RunTelling(const Script& script, const std::vector<Argument>& arguments) {
        return {Run(script, arguments), false, {}};
    }
    // Sends the Apple event (class, id) to the application with that creator code; true when sent.
    virtual bool SendAppleEvent(const std::string& eventClass, const std::string& eventID,
                                const std::string& creator) = 0;
    // From now on runs `changed` on the event loop whenever the front application may have changed,
    // for a service that hears of it; the one given last counts. A service that does not hear of
    // it leaves the asking to the watcher's tick.
    virtual void WatchFront(std::function<void()> changed) { (void)changed; }
};

// The helper scripts as the program calls them: by name, through one service, and not at all once
// the program is quitting (what runs after Close cannot undo it).
class Bridge {
public:
    Bridge(std::unique_ptr<Service> service, const fw::Runtime& runtime);

    // Runs the script of that name with the arguments and returns its result text; the empty text for
    // an unknown script, a script without a result, or any failure.
    std::string Call(std::string_view name, const std::vector<Argument>& arguments = {});
    // As Call, but nothing when the script is unknown or the call failed, so that a caller can tell
    // "no answer" from an empty answer.
    std::optional<std::string> TryCall(std::string_view name, const std::vector<Argument>& arguments = {});
    // As Call, with why the script did not do its work where the service can tell (see Outcome).
    Outcome CallTelling(std::string_view name, const std::vector<Argument>& arguments = {});
    // Sends the Apple event through the service; true when sent.
    bool SendAppleEvent(const std::string& eventClass, const std::string& eventID,
                        const std::string& creator);
    // Runs `changed` whenever the front application may have changed, where the service hears of
    // that; see Service::WatchFront.
    void WatchFront(std::function<void()> changed);

private:
    std::unique_ptr<Service> m_service;
    const fw::Runtime& m_runtime;
};

// Runs the executables "<id>-<name>" of a folder, and "appleevent" for the activate event.
std::unique_ptr<Service> MakeFolderService(std::string folder);

} // namespace korvane::bridge
