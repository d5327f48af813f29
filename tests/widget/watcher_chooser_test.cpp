// The front-application watcher and the script folder chooser.
#include "tests/support/Palette.h"

#include <QEvent>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace korvane::test {
namespace {

// Each case runs once from a shown palette and once from a hidden one, so the outcome must depend
// only on the front application's name. The cases show the name matches ignoring case but not with
// extra words or spaces, and that an empty name hides the palette.
TEST(Watcher, ShowsThePaletteOnlyForTheHostOrItself) {
    PaletteFixture fixture;
    Window1& w = fixture.open();
    struct Case {
        const char* front;
        bool shown;
    } cases[] = {
        {"Illustrator", true},
        {"Korvane", true},
        {"ILLUSTRATOR", true},
        {"korvane", true},
        {"", false},
        {"Finder", false},
        {"Adobe Illustrator", false},
        {" Illustrator", false},
        {"Illustrator ", false},
        {"Korvane2", false},
    };
    for (const Case& c : cases) {
        for (bool before : {true, false}) {
            w.SetVisible(before);
            fixture.world.answers["frontAppli"] = c.front;
            // Fire runs one tick at once, and that tick reads the world's current answer for
            // frontAppli.
            w.Timer1->Fire();
            EXPECT_EQ(w.Visible(), c.shown) << '"' << c.front << "\" after " << (before ? "shown" : "hidden");
            // The framework's flag and the Qt window are both checked, so the two cannot drift
            // apart.
            EXPECT_EQ(w.NativeWindow()->isVisible(), c.shown);
        }
    }
}

TEST(Watcher, AHiddenPaletteShowsAgainAtTheNextGoodTickAndTicksGoOnWhileHidden) {
    PaletteFixture fixture;
    // Unlike fixture.open(), the accessor leaves the palette's own repeating timer running, so
    // here the ticks come from the event loop and not from Fire.
    Window1& w = Window1::Accessor(); // the palette's own timer, running
    fixture.world.frontAnswers = {"Finder", "", "Illustrator"};
    fixture.world.answers["frontAppli"] = "Illustrator";
    EXPECT_TRUE(w.Timer1->Running());
    // With ticks every 1000 ms, the 3 s and 5 s waits leave room for a hiding answer and then the
    // Illustrator answer to arrive through the running timer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Visible(); }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Visible(); }, 5000));
    EXPECT_TRUE(w.Timer1->Running());
    long asked = std::count(fixture.world.journal.begin(), fixture.world.journal.end(), "frontAppli");
    // A hide and a later show take at least three asks between them, one per answer in
    // frontAnswers.
    EXPECT_GE(asked, 3);
    w.Close();
}

// A world whose frontAppli gives no answer at all (no start, a failure, a cut-off) while `failing`.
class FrontMayFail : public RecordingService {
public:
    // The service holds a reference to the test's bool, so the test can switch failure on and off
    // between ticks; that bool must outlive the service.
    FrontMayFail(World& world, const bool& failing)
        : RecordingService(world), m_world(world), m_failing(failing) {}
    bridge::Outcome RunTelling(const bridge::Script& script,
                               const std::vector<bridge::Argument>& arguments) override {
        if (script.name == "frontAppli" && m_failing) {
            // The journal entry lets the test confirm that the failing path, and not the recording
            // service, answered the last tick.
            m_world.journal.push_back("frontAppli failed");
            return {{}, true, {}};
        }
        return RecordingService::RunTelling(script, arguments);
    }

private:
    World& m_world;
    const bool& m_failing;
};

// A good tick first puts the palette in a known state; three failing ticks must then leave both
// the flag and the native window as they were, once from shown and once from hidden.
TEST(Watcher, AFrontApplicationThatCannotBeToldLeavesThePaletteAsItIs) {
    PaletteFixture fixture;
    bool failing = false;
    // restart swaps in the failing service before open, so the palette uses it from its first
    // call.
    fixture.restart(std::make_unique<FrontMayFail>(fixture.world, failing));
    Window1& w = fixture.open();
    for (const char* before : {"Illustrator", "Finder"}) {
        fixture.world.answers["frontAppli"] = before;
        failing = false;
        w.Timer1->Fire();
        bool shown = w.Visible();
        EXPECT_EQ(shown, std::string(before) == "Illustrator");
        failing = true;
        for (int tick = 0; tick < 3; ++tick) {
            w.Timer1->Fire();
            EXPECT_EQ(w.Visible(), shown) << "after " << before;
            EXPECT_EQ(w.NativeWindow()->isVisible(), shown) << "after " << before;
        }
        EXPECT_EQ(fixture.world.journal.back(), "frontAppli failed");
    }
    // An empty answer is an answer: another application is in front.
    failing = false;
    fixture.world.answers["frontAppli"] = "Illustrator";
    w.Timer1->Fire();
    fixture.world.answers["frontAppli"] = "";
    w.Timer1->Fire();
    EXPECT_FALSE(w.Visible());
}

// Counts the times the toolkit shows the window.
class ShowCounter : public QObject {
public:
    int shows = 0;
    // Returning false only counts the Show event and still lets it reach the window.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

// Five ticks with the host in front of an already shown palette must raise no Show event. Finder
// then hides it, the first Korvane tick shows it once and the second adds nothing, so the count is
// exactly 1.
TEST(Watcher, ShowingAShownPaletteChangesNothing) {
    PaletteFixture fixture;
    Window1& w = fixture.open();
    ShowCounter counter;
    w.NativeWindow()->installEventFilter(&counter);
    fixture.world.answers["frontAppli"] = "Illustrator";
    for (int tick = 0; tick < 5; ++tick)
        w.Timer1->Fire();
    EXPECT_EQ(counter.shows, 0);
    fixture.world.answers["frontAppli"] = "Finder";
    w.Timer1->Fire();
    fixture.world.answers["frontAppli"] = "Korvane";
    w.Timer1->Fire();
    w.Timer1->Fire();
    EXPECT_EQ(counter.shows, 1);
    w.NativeWindow()->removeEventFilter(&counter);
}

class ChooserTest : public ::testing::Test {
protected:
    // Seeds the first folder with a subfolder and a script, names that folder on the fifth line of
    // the preference file, and clears the journal so each test sees only what its own button push
    // causes.
    Window1& open() {
        first.file("Old/o.jsx");
        first.file("old.jsx");
        fixture.config.file("korvane.pref", "100\n60\n180\n420\n" + first.path() + "\n");
        Window1& w = fixture.open();
        fixture.clearJournal();
        return w;
    }
    std::vector<std::string> names(Window1& w) {
        std::vector<std::string> cells;
        for (int row = 0; row < w.LB1->ListCount(); ++row)
            cells.push_back(w.LB1->Cell(row, 0));
        return cells;
    }

    PaletteFixture fixture;
    TempDir first;
    TempDir second;
};

// The expected dialog line ends with the palette's state when the dialog opens, so matching it
// also checks that the palette is hidden by then.
const std::string kDialog =
    "dialog スクリプトフォルダ指定 | 選択 | スクリプトフォルダを選択してください。 | palette hidden";

TEST_F(ChooserTest, AChosenFolderReplacesTheTreeAfterThePaletteIsBackAndTheHostActivated) {
    Window1& w = open();
    second.file("New/n.jsx");
    second.file("new.jsx");
    w.LB1->SetExpanded(0, true);
    fixture.world.chooseFolder = [&] {
        fixture.world.journal.push_back("chosen");
        return fw::GetFolderItem(second.path());
    };
    w.BevelButton1->Push();
    // Order: own application activated, dialog with the palette hidden, the choice, then the host
    // activated.
    EXPECT_EQ(fixture.world.journal,
              (std::vector<std::string>{"acctivemyapp", kDialog, "chosen", "appleevent misc actv ART5"}));
    EXPECT_TRUE(w.Visible());
    EXPECT_EQ(w.gMyScriptFolder->AbsolutePath(), second.path());
    EXPECT_EQ(names(w), (std::vector<std::string>{"New", "new.jsx", ""}));
    // Row 0 was expanded before the push; the rebuilt tree starts collapsed.
    EXPECT_FALSE(w.LB1->Expanded(0));

    w.Close(); // the new folder is saved only now
    EXPECT_EQ(ReadFile(fixture.settingsPath()), "100\n60\n180\n420\n" + second.path() + "\n");
}

// A tick fired from inside the chooser, with the palette's own application in front, would
// otherwise show it. The journal records it still hidden, so ticks must not act while the dialog
// is up.
TEST_F(ChooserTest, TicksWaitWhileTheDialogIsUpSoThePaletteStaysHidden) {
    Window1& w = open();
    fixture.world.answers["frontAppli"] = "Korvane"; // the dialog is the palette's own, so it is in front
    fixture.world.chooseFolder = [&] {
        w.Timer1->Fire();
        fixture.world.journal.push_back(std::string("palette ") + (w.Visible() ? "shown" : "hidden"));
        // Returning no folder is a cancel, so the journal holds no choice and the tree is left
        // alone.
        return nullptr;
    };
    w.BevelButton1->Push();
    EXPECT_EQ(fixture.world.journal, (std::vector<std::string>{"acctivemyapp", kDialog, "palette hidden",
                                                               "appleevent misc actv ART5"}));
    EXPECT_TRUE(w.Visible());
}

// With no chooseFolder set the dialog yields nothing; the folder, the rows and the expansion all
// stay as before.
TEST_F(ChooserTest, CancellingChangesOnlyVisibilityAndActivation) {
    Window1& w = open();
    w.LB1->SetExpanded(0, true);
    auto before = names(w);
    w.BevelButton1->Push();
    EXPECT_EQ(fixture.world.journal,
              (std::vector<std::string>{"acctivemyapp", kDialog, "appleevent misc actv ART5"}));
    EXPECT_TRUE(w.Visible());
    EXPECT_EQ(w.gMyScriptFolder->AbsolutePath(), first.path());
    EXPECT_EQ(names(w), before);
    EXPECT_TRUE(w.LB1->Expanded(0));
}

// Choosing the same folder still re-reads it. added.jsx appears first, ahead of Old and old.jsx,
// and Old, now row 1, is collapsed again.
TEST_F(ChooserTest, TheSameFolderAgainRebuildsTheTree) {
    Window1& w = open();
    w.LB1->SetExpanded(0, true);
    first.file("added.jsx");
    fixture.world.chooseFolder = [&] { return fw::GetFolderItem(first.path()); };
    w.BevelButton1->Push();
    EXPECT_EQ(names(w), (std::vector<std::string>{"added.jsx", "Old", "old.jsx", ""}));
    EXPECT_FALSE(w.LB1->Expanded(1));
}

// With the host down, each activation after a message asks for it to be started. The empty folder
// adds the could-not-read message, which is wrapped in its own activations, so the start request
// shows up twice.
TEST_F(ChooserTest, WithoutTheHostItIsToldToStartItBeforeTheTreeIsRebuilt) {
    Window1& w = open();
    fixture.world.hostRunning = false;
    TempDir empty; // nothing to list in it
    fixture.world.chooseFolder = [&] { return fw::GetFolderItem(empty.path()); };
    w.BevelButton1->Push();
    EXPECT_EQ(
        fixture.world.journal,
        (std::vector<std::string>{"acctivemyapp", kDialog, "appleevent misc actv ART5",
                                  "msgbox Illustratorを起動してください。", "acctivemyapp",
                                  "msgbox スクリプトファイルが読み込めませんでした。",
                                  "appleevent misc actv ART5", "msgbox Illustratorを起動してください。"}));
    EXPECT_EQ(w.LB1->ListCount(), 0);
    EXPECT_EQ(w.gMyScriptFolder->AbsolutePath(), empty.path()); // kept though empty
}

} // namespace
} // namespace korvane::test
