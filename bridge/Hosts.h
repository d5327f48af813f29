// The host applications the palette runs scripts in: each described once (its name, how the front
// application's answer names it, the files it runs), and for a host reached other than through the
// five helper scripts, the host itself, which runs a script without holding up the palette.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::bridge {

struct HostProfile {
    std::string_view name;                   // as the user's messages name it
    std::span<const std::string_view> front; // the front application's answers that mean this host
    std::span<const std::string_view> files; // the extensions of the files it runs (letter case ignored)
    std::string_view afterStop;              // what a run stopped from the palette leaves in the host
};

// The host the program began with, reached through the helper scripts: AppleScript and JavaScript.
inline constexpr std::string_view kIllustratorFront[] = {"Illustrator"};
inline constexpr std::string_view kIllustratorFiles[] = {"scpt", "jsx", "js"};
inline constexpr HostProfile kIllustrator{"Illustrator", kIllustratorFront, kIllustratorFiles, ""};

// Inkscape runs Python effects. Its main window's class is "Inkscape"; its hidden leader's "inkscape".
inline constexpr std::string_view kInkscapeFront[] = {"Inkscape", "org.inkscape.Inkscape"};
inline constexpr std::string_view kInkscapeFiles[] = {"py"};
inline constexpr HostProfile kInkscape{"Inkscape", kInkscapeFront, kInkscapeFiles,
                                       "Inkscapeの書類は実行前のままになり"};

// GIMP runs Script-Fu (Scheme). Its windows' class is "Gimp". A stopped script's changes so far stay.
inline constexpr std::string_view kGimpFront[] = {"Gimp"};
inline constexpr std::string_view kGimpFiles[] = {"scm"};
inline constexpr HostProfile kGimp{"GIMP", kGimpFront, kGimpFiles, "GIMPの画像には停止までの変更が残り"};

// The hosts reached other than through the helper scripts, in the order a file's host is looked for.
inline constexpr const HostProfile* kScriptHostProfiles[] = {&kInkscape, &kGimp};

// Whether the front application's answer names this host (letter case ignored).
bool InFront(const HostProfile& profile, std::string_view front);
// Whether the host runs a file of this name, by the text after its last ".".
bool RunsFile(const HostProfile& profile, std::string_view name);
// The profile of kScriptHostProfiles that runs a file of this name; nullptr for none.
const HostProfile* ScriptHostFor(std::string_view name);

// How a run in a host ended.
struct RunOutcome {
    enum class Status {
        Ran,          // the script ran and ended well
        NotRunning,   // the host is not running
        NeedsRestart, // the host runs, but started before Korvane made it ready
        NoDocument,   // the host has nothing open to run the script on
        Failed,       // the script raised or aborted; `detail` has what it said
        Stopped,      // ended from the palette
        Unusable,     // the host cannot be reached for another reason; `detail` says why
    };
    Status status = Status::Ran;
    std::string detail;
};

// A host that runs a script file while the palette goes on: Start returns at once and `done` runs on
// the event loop when the run has ended, however it ended. One run at a time: Start is called only
// when no run is in flight.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    virtual const HostProfile& Profile() const = 0;
    // Made ready when the program starts (e.g. what the host needs installed); problems are said on
    // standard error, and the run that meets them says them to the user.
    virtual void Prepare() {}
    virtual void Start(const std::string& path, std::function<void(RunOutcome)> done) = 0;
    // Ends the run in flight, if any; the host is then as before the run, and `done` gets Stopped.
    virtual void Stop() = 0;
    // Brings the host's window to the front; false when it has none.
    virtual bool BringForward() = 0;
};

// The hosts the program has, beside the one reached through the helper scripts.
class ScriptHosts {
public:
    void Add(std::unique_ptr<ScriptHost> host) { m_hosts.push_back(std::move(host)); }
    // The host that runs a file of this name; nullptr for none.
    ScriptHost* ForFile(std::string_view name) const;
    // The host the front application's answer names; nullptr for none.
    ScriptHost* InFront(std::string_view front) const;
    void PrepareAll();

private:
    std::vector<std::unique_ptr<ScriptHost>> m_hosts;
};

} // namespace korvane::bridge
