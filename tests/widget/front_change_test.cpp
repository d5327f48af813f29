// The palette hears that another application came to the front and handles it at once, as a tick of
// its timer would, with the same rules and under the same holds.
#include "tests/support/Palette.h"

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

TEST(FrontChange, IsHandledAtOnceAsATickWouldBe) {
    PaletteFixture fixture;
    Window1& w = fixture.open();
    ASSERT_TRUE(fixture.world.frontChanged);
    struct Case {
        const char* front;
        bool shown;
    } cases[] = {{"Finder", false}, {"Illustrator", true}, {"", false}, {"korvane", true}};
    for (const Case& c : cases) {
        fixture.clearJournal();
        fixture.world.answers["frontAppli"] = c.front;
        fixture.world.frontChanged();
        EXPECT_EQ(w.Visible(), c.shown) << c.front;
        EXPECT_EQ(fixture.world.journal, std::vector<std::string>{"frontAppli"});
    }
    EXPECT_FALSE(w.Timer1->Running()); // the timer is the test's: only the change was handled
}

TEST(FrontChange, WaitsLikeATickWhileAMessageIsUpAndEndsWithThePalette) {
    PaletteFixture fixture;
    Window1& w = fixture.open();
    fixture.world.answers["frontAppli"] = "Finder";
    fixture.world.duringModal = [&] { fixture.world.frontChanged(); };
    w.my_msgbox("message");
    EXPECT_TRUE(w.Visible());
    EXPECT_EQ(std::count(fixture.world.journal.begin(), fixture.world.journal.end(), "frontAppli"), 0);

    w.Close();
    fixture.clearJournal();
    fixture.world.frontChanged();
    EXPECT_TRUE(fixture.world.journal.empty());
}

} // namespace
} // namespace korvane::test
