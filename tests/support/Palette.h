// A palette under test: headless, with a scripted bridge and recorded message boxes, dialogs and
// launches, all noted in one journal so that tests can check the order of what happened.
#pragma once

#include "app/Runtime.h"
#include "bridge/Bridge.h"
#include "bridge/Hosts.h"
#include "framework/Dialogs.h"
#include "framework/FolderItem.h"
#include "framework/Platform.h"
#include "framework/Text.h"
#include "palette/Window1.h"
#include "palette/menus/MenuBar1.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::test {

// The outside world as the palette sees it: answers per script, and a journal of every call.
struct World {
    std::vector<std::string> journal; // "goas /path", "msgbox text", "appleevent misc actv ART5", ...
    std::map<std::string, std::string> answers; // per script name
    // Per script name: the call fails, and why where the service can tell (nothing: it cannot).
    std::map<std::string, std::optional<bridge::RunOutcome>> failures;
    std::deque<std::string> frontAnswers; // successive frontAppli answers, then answers["frontAppli"]
    bool hostRunning = true;              // whether the activate event reaches the host
    std::function<fw::FolderItemRef()> chooseFolder = [] { return nullptr; };
    std::function<void()> duringModal;                  // runs while a message box or the folder dialog is up
    std::function<void(std::string_view)> duringScript; // runs while a helper script runs
    std::vector<fw::Window*> parents;                   // the parent each message box and dialog was given
    std::function<void()> systemQuit;                   // what the runtime runs on the system's quit request
    bool editorFound = true;                            // whether the desktop names a text editor
    std::function<void()> frontChanged;                 // what the palette runs when the front changes
    bool quitPending = false;
    bool anotherPaletteRuns = false;
    std::function<void()> comeForward; // what a later launch of the program runs in this one

    // Runs in the desktop hosts: each started run, oldest first, for the test to end; and the answer
    // of the box that offers to stop a long run.
    struct HostRun {
        std::string host; // the host's name in the journal: "inkscape", "gimp"
        std::function<void(bridge::RunOutcome)> done;
    };
    std::deque<HostRun> hostRuns;
    bool stopEndsAtOnce = true; // a host told to stop ends its run before Stop returns
    bool hostHasWindow = true;
    std::function<void(int)> asideChosen;

    // The shortcut dialog's answer; by default the user cancels.
    std::function<fw::ShortcutDialog::Result(const fw::ShortcutDialog&)> editShortcut =
        [](const fw::ShortcutDialog&) { return fw::ShortcutDialog::Result{}; };
    std::map<std::string, fw::KeyGrabFailure> keysRefused; // per combination: why it cannot be taken
    std::vector<std::string> heldKeys;                     // what the palette holds now
    std::function<void(const std::string&)> keyPressed;

    // The user presses a combination anywhere on the desktop: it reaches the palette only while held.
    void press(const std::string& keys) {
        if (keyPressed && std::find(heldKeys.begin(), heldKeys.end(), keys) != heldKeys.end())
            keyPressed(keys);
    }
};

class RecordingService : public bridge::Service {
public:
    explicit RecordingService(World& world) : m_world(world) {}
    std::string Run(const bridge::Script& script, const std::vector<bridge::Argument>& arguments) override {
        std::string line(script.name);
        for (const auto& argument : arguments) {
            line += ' ';
            line += std::holds_alternative<std::int32_t>(argument)
                        ? std::to_string(std::get<std::int32_t>(argument))
                        : std::get<std::string>(argument);
        }
        m_world.journal.push_back(line);
        if (m_world.duringScript)
            m_world.duringScript(script.name);
        if (script.name == "frontAppli" && !m_world.frontAnswers.empty()) {
            std::string answer = m_world.frontAnswers.front();
            m_world.frontAnswers.pop_front();
            return answer;
        }
        auto found = m_world.answers.find(std::string(script.name));
        return found == m_world.answers.end() ? std::string() : found->second;
    }
    bridge::Outcome RunTelling(const bridge::Script& script,
                               const std::vector<bridge::Argument>& arguments) override {
        std::string result = Run(script, arguments);
        auto failure = m_world.failures.find(std::string(script.name));
        if (failure == m_world.failures.end())
            return {result, false, {}};
        return {result, true, failure->second};
    }
    bool SendAppleEvent(const std::string& eventClass, const std::string& eventID,
                        const std::string& creator) override {
        m_world.journal.push_back("appleevent " + eventClass + " " + eventID + " " + creator);
        return m_world.hostRunning;
    }
    void WatchFront(std::function<void()> changed) override { m_world.frontChanged = std::move(changed); }

private:
    World& m_world;
};

// A desktop host as a test sees it: runs are noted ("inkscape run <path>") and end when the test
// says so (world.hostRuns). Like the real ones it runs files by their extension, claims a Python file
// that imports its module surely, and is named in front by its window classes.
class RecordingHost : public bridge::Host {
public:
    struct Profile {
        std::string name;               // as messages name it: "Inkscape"
        std::string journalName;        // in the journal: "inkscape"
        std::vector<std::string> front; // the front application's answers that mean it
        std::vector<std::string> files; // extensions
        std::string module;             // a Python file that imports it is surely this host's
        bridge::AfterStop afterStop;
    };
    RecordingHost(World& world, Profile profile) : m_world(world), m_profile(std::move(profile)) {}

    std::string_view Name() const override { return m_profile.name; }
    bool RunsByName(std::string_view name) const override {
        std::string_view extension = bridge::Extension(name);
        return std::any_of(m_profile.files.begin(), m_profile.files.end(),
                           [&](const std::string& file) { return fw::TextEquals(extension, file); });
    }
    bridge::Claim Claims(std::string_view name, const std::string& path) const override {
        if (!RunsByName(name))
            return bridge::Claim::None;
        return !m_profile.module.empty() && bridge::FileImports(path, m_profile.module)
                   ? bridge::Claim::ByContent
                   : bridge::Claim::ByName;
    }
    bool IsFront(std::string_view front) const override {
        return std::any_of(m_profile.front.begin(), m_profile.front.end(),
                           [&](const std::string& name) { return fw::TextEquals(front, name); });
    }
    void Start(const bridge::ScriptFile& script, std::function<void(bridge::RunOutcome)> done) override {
        m_world.journal.push_back(m_profile.journalName + " run " + script.path);
        m_world.hostRuns.push_back({m_profile.journalName, std::move(done)});
    }
    void Stop() override {
        m_world.journal.push_back(m_profile.journalName + " stop");
        if (!m_world.stopEndsAtOnce)
            return;
        auto run = std::find_if(m_world.hostRuns.begin(), m_world.hostRuns.end(),
                                [&](const World::HostRun& r) { return r.host == m_profile.journalName; });
        if (run != m_world.hostRuns.end()) {
            auto done = std::move(run->done);
            m_world.hostRuns.erase(run);
            done({bridge::RunOutcome::Status::Stopped, {}});
        }
    }
    bridge::AfterStop WhatStopLeaves() const override { return m_profile.afterStop; }
    bridge::Forward BringForward() override {
        m_world.journal.push_back(m_profile.journalName + " forward");
        return m_world.hostHasWindow ? bridge::Forward::Brought : bridge::Forward::NoWindow;
    }

    static Profile Inkscape() {
        return {"Inkscape", "inkscape", {"Inkscape", "org.inkscape.Inkscape"},
                {"py"},     "inkex",    bridge::AfterStop::DocumentAsBefore};
    }
    // GIMP runs Script-Fu, and from GIMP 3 Python that imports its API ("gi").
    static Profile Gimp() {
        return {"GIMP", "gimp", {"Gimp"}, {"scm", "py"}, "gi", bridge::AfterStop::ChangesSoFarStay};
    }

private:
    World& m_world;
    Profile m_profile;
};

// Ends the oldest run the hosts were given (of host `host` when named), as `outcome`.
inline void EndHostRun(World& world, bridge::RunOutcome outcome, const std::string& host = {}) {
    auto run = std::find_if(world.hostRuns.begin(), world.hostRuns.end(),
                            [&](const World::HostRun& r) { return host.empty() || r.host == host; });
    ASSERT_NE(run, world.hostRuns.end()) << "no run of " << host;
    auto done = std::move(run->done);
    world.hostRuns.erase(run);
    done(std::move(outcome));
}

// The platform as a test sees it: message boxes, the folder dialog and launches are noted in the
// world's journal instead of being shown or started; quit requests come when the test says so.
class RecordingPlatform : public fw::Platform {
public:
    explicit RecordingPlatform(World& world) : m_world(world) {}

    void ShowMessage(fw::Window* parent, const std::string& text) override {
        m_world.journal.push_back("msgbox " + text);
        m_world.parents.push_back(parent);
        if (m_world.duringModal)
            m_world.duringModal();
    }
    std::function<void()> ShowAside(fw::Window* parent, const std::string& text,
                                    const std::vector<std::string>& captions,
                                    std::function<void(int)> chosen) override {
        std::string line = "aside " + text + " |";
        for (const std::string& caption : captions)
            line += " " + caption;
        m_world.journal.push_back(line);
        m_world.parents.push_back(parent);
        m_world.asideChosen = std::move(chosen);
        World* world = &m_world;
        return [world] {
            world->journal.push_back("aside closed");
            world->asideChosen = nullptr;
        };
    }
    fw::FolderItemRef ChooseFolder(fw::Window* parent, const fw::SelectFolderDialog& dialog) override {
        auto* palette = dynamic_cast<Window1*>(parent);
        m_world.journal.push_back("dialog " + dialog.Title + " | " + dialog.ActionButtonCaption + " | " +
                                  dialog.PromptText + " | palette " +
                                  (palette != nullptr && palette->Visible() ? "shown" : "hidden"));
        m_world.parents.push_back(parent);
        if (m_world.duringModal)
            m_world.duringModal();
        return m_world.chooseFolder();
    }
    fw::ShortcutDialog::Result EditShortcut(fw::Window* parent, const fw::ShortcutDialog& dialog) override {
        m_world.journal.push_back("shortcut dialog " + dialog.Title + " | " + dialog.PromptText + " | " +
                                  dialog.SetCaption + " " + dialog.RemoveCaption + " " +
                                  dialog.CancelCaption + " | keys " +
                                  (dialog.Keys.empty() ? "none" : dialog.Keys));
        m_world.parents.push_back(parent);
        if (m_world.duringModal)
            m_world.duringModal();
        return m_world.editShortcut(dialog);
    }
    std::vector<fw::KeyGrabFailure> GrabKeys(const std::vector<std::string>& keys,
                                             std::function<void(const std::string&)> pressed) override {
        std::string line = "grab";
        std::vector<fw::KeyGrabFailure> failures;
        m_world.heldKeys.clear();
        for (const std::string& k : keys) {
            line += " " + k;
            auto refused = m_world.keysRefused.find(k);
            if (refused != m_world.keysRefused.end())
                failures.push_back(refused->second);
            else
                m_world.heldKeys.push_back(k);
        }
        m_world.journal.push_back(line);
        m_world.keyPressed = std::move(pressed);
        return failures;
    }
    void ReleaseKeys() override {
        m_world.journal.push_back("release keys");
        m_world.heldKeys.clear();
        m_world.keyPressed = nullptr;
    }
    void Launch(const fw::FolderItem& item, bool activate) override {
        m_world.journal.push_back(std::string("launch ") + item.AbsolutePath() + (activate ? " front" : ""));
    }
    InstanceClaim ClaimSingleInstance(std::function<void()> comeForward) override {
        m_world.comeForward = std::move(comeForward);
        return m_world.anotherPaletteRuns ? InstanceClaim::Forwarded : InstanceClaim::Ours;
    }
    void ShowInFileManager(const std::string& path) override {
        m_world.journal.push_back("filemanager " + path);
    }
    bool OpenInTextEditor(const std::string& path) override {
        m_world.journal.push_back("editor " + path);
        return m_world.editorFound;
    }
    void SetClipboardText(const std::string& text) override {
        m_world.journal.push_back("clipboard " + text);
    }
    void WatchQuitRequests(std::function<void()> quit) override { m_world.systemQuit = std::move(quit); }
    bool QuitRequestPending() const override { return m_world.quitPending; }

private:
    World& m_world;
};

// Sets up the world, the preferences folder and the boot volume in temp folders, and a fresh runtime
// with the recording platform and bridge; opens the palette on demand; closes it and drops the runtime
// at the end.
class PaletteFixture {
public:
    PaletteFixture() {
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        ::setenv("KORVANE_VOLUME", volume.path().c_str(), 1);
        // No first-start folder unless a test asks for one: its data folder is a file.
        data.file("not-a-folder");
        ::setenv("XDG_DATA_HOME", (data / "not-a-folder").c_str(), 1);
        restart();
    }
    ~PaletteFixture() {
        if (m_window && m_window->IsOpen())
            m_window->Close();
    }
    PaletteFixture(const PaletteFixture&) = delete;
    PaletteFixture& operator=(const PaletteFixture&) = delete;

    // A new run of the program: the old runtime and its palette go, a fresh runtime comes, its
    // bridge served by `service` (nil: a RecordingService of the world).
    void restart(std::unique_ptr<bridge::Service> service = nullptr) {
        m_window = nullptr;
        runtime.reset();
        world.quitPending = false;
        std::vector<std::unique_ptr<bridge::Host>> hosts;
        hosts.push_back(std::make_unique<RecordingHost>(world, RecordingHost::Inkscape()));
        hosts.push_back(std::make_unique<RecordingHost>(world, RecordingHost::Gimp()));
        runtime = std::make_unique<Runtime>(
            std::make_unique<RecordingPlatform>(world),
            service ? std::move(service) : std::make_unique<RecordingService>(world), std::move(hosts));
    }

    // Opens the palette; the timer is stopped so that only the test decides when it ticks.
    Window1& open() {
        m_window = &Window1::Accessor();
        m_window->Timer1->Mode = 0;
        m_window->Timer1->Reset();
        return *m_window;
    }
    Window1& window() { return *m_window; }
    std::string settingsPath() const { return config / "korvane.pref"; }
    void clearJournal() { world.journal.clear(); }

    // The system asks the program to quit (SIGTERM on Linux): pending at once, handled on the loop.
    void systemQuit() {
        world.quitPending = true;
        if (world.systemQuit)
            world.systemQuit();
    }

    World world;
    TempDir config;
    TempDir volume;
    // The user's data folder, where a first start makes its script folder: only after useDataFolder.
    TempDir data;
    void useDataFolder() { ::setenv("XDG_DATA_HOME", data.path().c_str(), 1); }
    std::unique_ptr<Runtime> runtime;

private:
    Window1* m_window = nullptr;
};

} // namespace korvane::test
