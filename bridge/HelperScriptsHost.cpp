// The helper scripts' host: a file's extension chooses goas, gojs or a launch; the activate event
// brings it forward.
#include "bridge/HelperScriptsHost.h"

#include "framework/Dialogs.h"
#include "framework/FolderItem.h"
#include "framework/Runtime.h"
#include "framework/Text.h"

namespace korvane::bridge {
namespace {

constexpr std::string_view kFront[] = {kHelperScriptsHostName};
constexpr std::string_view kAppleScript[] = {"scpt"};
constexpr std::string_view kApplication[] = {"app"};
constexpr std::string_view kJavaScript[] = {"jsx", "js"};

class HelperScriptsHost : public Host {
public:
    explicit HelperScriptsHost(Bridge& bridge) : m_bridge(bridge) {}

    std::string_view Name() const override { return kHelperScriptsHostName; }

    // The extension is the name's last "."-separated field: a file named "js" is JavaScript.
    bool RunsByName(std::string_view name) const override {
        std::string_view extension = LastField(name);
        return OneOf(extension, kAppleScript) || OneOf(extension, kApplication) ||
               OneOf(extension, kJavaScript);
    }

    bool IsFront(std::string_view front) const override { return NamedBy(front, kFront); }

    void Start(const ScriptFile& script, std::function<void(RunOutcome)> done) override {
        std::string_view extension = LastField(script.name);
        RunOutcome outcome;
        if (OneOf(extension, kAppleScript)) {
            outcome = Told(m_bridge.CallTelling("goas", {script.path}));
        } else if (OneOf(extension, kApplication)) {
            fw::FolderItem(script.path).Launch(true);
        } else if (OneOf(extension, kJavaScript)) {
            outcome = Told(m_bridge.CallTelling("gojs", {script.path}));
        }
        done(std::move(outcome));
    }

    void Stop() override {} // a run has ended before anything else can happen

    AfterStop WhatStopLeaves() const override { return AfterStop::CannotStop; }

    // The activate event; a host that it does not reach is not running.
    Forward BringForward() override {
        std::shared_ptr<fw::AppleEvent> event = fw::NewAppleEvent("misc", "actv", "ART5");
        return fw::Need(event).Send() ? Forward::Brought : Forward::NotRunning;
    }

private:
    // The result text itself is not looked at: a script that the service cannot say failed, ran.
    static RunOutcome Told(const Outcome& outcome) { return outcome.why ? *outcome.why : RunOutcome{}; }

    Bridge& m_bridge;
};

} // namespace

std::unique_ptr<Host> MakeHelperScriptsHost(Bridge& bridge) {
    return std::make_unique<HelperScriptsHost>(bridge);
}

} // namespace korvane::bridge
