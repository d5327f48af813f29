// A script the host could not run is told through the palette's one message path, with the reason;
// a script that ran says nothing.
#include "tests/support/Palette.h"

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

// Each case double-clicks one row and compares the whole journal, so the order of the run call,
// the message and the activation is checked as well as what they are.
TEST(NotRun, TheReasonIsShownInFrontThenTheHostIsActivated) {
    const std::vector<std::string> activate = {"appleevent misc actv ART5"};
    struct Case {
        const char* what;
        std::string row;
        std::optional<bridge::RunOutcome> failure; // nothing: the call did its work
        bool hostRunning;
        // Only what follows the run call; the loop puts the call itself first, built from the
        // row's extension.
        std::vector<std::string> afterCall;
    } cases[] = {
        {"ran", "a.jsx", {}, true, {}},
        {"ran, through goas", "b.scpt", {}, true, {}},
        {"refused",
         "a.jsx",
         bridge::RunOutcome{bridge::RunOutcome::Status::Refused, "busy"},
         true,
         {"acctivemyapp",
          "msgbox スクリプトを実行できませんでした: a.jsx\nIllustratorが実行を拒否しました: busy",
          "appleevent misc actv ART5"}},
        {"no host",
         "b.scpt",
         bridge::RunOutcome{bridge::RunOutcome::Status::Absent, {}},
         false,
         {"acctivemyapp", "msgbox スクリプトを実行できませんでした: b.scpt\nIllustratorが起動していません。",
          "appleevent misc actv ART5", "msgbox Illustratorを起動してください。"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaletteFixture fixture;
        TempDir scripts;
        scripts.file("a.jsx");
        scripts.file("b.scpt");
        fixture.config.file("korvane.pref", "100\n60\n180\n420\n" + scripts.path() + "\n");
        Window1& w = fixture.open();
        fixture.clearJournal();
        // Both calls get the same failure, so a case fails the same way whichever row it picks.
        if (c.failure) {
            fixture.world.failures["gojs"] = c.failure;
            fixture.world.failures["goas"] = c.failure;
        }
        // The no-host case runs with the host down and expects a second message, asking to start
        // it, after the activation.
        fixture.world.hostRunning = c.hostRunning;
        w.LB1->SetListIndex(c.row == "a.jsx" ? 0 : 1);
        w.LB1_DoubleClick();
        // For example, a.jsx is expected as "gojs <folder>/a.jsx" and b.scpt as "goas
        // <folder>/b.scpt".
        std::vector<std::string> expected{(c.row == "a.jsx" ? "gojs " : "goas ") + (scripts / c.row)};
        expected.insert(expected.end(), c.afterCall.begin(), c.afterCall.end());
        EXPECT_EQ(fixture.world.journal, expected);
        // Each case closes its palette before the next builds a fresh fixture and folder.
        w.Close();
    }
}

} // namespace
} // namespace korvane::test
