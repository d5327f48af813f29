// A palette under test: headless, with a scripted bridge and recorded message boxes, dialogs and
// launches, all noted in one journal so that tests can check the order of what happened.
#pragma once

#include "bridge/Bridge.h"
#include "framework/Dialogs.h"
#include "framework/FolderItem.h"
#include "framework/Seams.h"
#include "palette/Window1.h"
#include "palette/menus/MenuBar1.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace korvane::test {

// The outside world as the palette sees it: answers per script, and a journal of every call.
struct World {
    std::vector<std::string> journal; // "goas /path", "msgbox text", "appleevent misc actv ART5", ...
    std::map<std::string, std::string> answers; // per script name
    std::deque<std::string> frontAnswers;       // successive frontAppli answers, then answers["frontAppli"]
    bool hostRunning = true;                    // whether the activate event reaches the host
    std::function<fw::FolderItemRef()> chooseFolder = [] { return nullptr; };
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
        if (script.name == "frontAppli" && !m_world.frontAnswers.empty()) {
            std::string answer = m_world.frontAnswers.front();
            m_world.frontAnswers.pop_front();
            return answer;
        }
        auto found = m_world.answers.find(std::string(script.name));
        return found == m_world.answers.end() ? std::string() : found->second;
    }
    bool SendAppleEvent(const std::string& eventClass, const std::string& eventID,
                        const std::string& creator) override {
        m_world.journal.push_back("appleevent " + eventClass + " " + eventID + " " + creator);
        return m_world.hostRunning;
    }

private:
    World& m_world;
};

// Sets up the world, the preferences folder and the boot volume in temp folders; opens the palette on
// demand; closes and drops it at the end.
class PaletteFixture {
public:
    PaletteFixture() {
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        ::setenv("KORVANE_VOLUME", volume.path().c_str(), 1);
        bridge::Install(std::make_unique<RecordingService>(world));
        auto& seams = fw::TestSeams();
        seams.msgBox = [this](const std::string& text) { world.journal.push_back("msgbox " + text); };
        seams.selectFolder = [this](const fw::SelectFolderDialog& dialog) {
            world.journal.push_back("dialog " + dialog.Title + " | " + dialog.ActionButtonCaption + " | " +
                                    dialog.PromptText + " | palette " +
                                    (Window1::Accessor().Visible() ? "shown" : "hidden"));
            return world.chooseFolder();
        };
        seams.launch = [this](const fw::FolderItem& item, bool activate) {
            world.journal.push_back(std::string("launch ") + item.AbsolutePath() +
                                    (activate ? " front" : ""));
        };
    }
    ~PaletteFixture() {
        if (m_window && m_window->IsOpen())
            m_window->Close();
        Window1::ReleaseAll();
        fw::TestSeams() = {};
    }
    PaletteFixture(const PaletteFixture&) = delete;
    PaletteFixture& operator=(const PaletteFixture&) = delete;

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

    World world;
    TempDir config;
    TempDir volume;

private:
    Window1* m_window = nullptr;
};

} // namespace korvane::test
