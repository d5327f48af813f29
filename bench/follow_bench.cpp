// Figures for a palette that follows its script folder, side by side in one run: filling the list
// from a folder of 100,000 scripts, against bringing it in line after one script was added to or
// removed from that folder, from the change the watcher saw, and by reading the folder again; and the row
// menu of a list of 300,000 rows, which looks up what the row stands for. Times are CPU time of the process,
// the median (and min) of several rounds, on the real palette (Qt's offscreen platform, the outside world
// recorded). Prints its figures; passes or fails nothing.
//
//   build/bench/follow_bench
#include "bench/Stats.h"
#include "tests/support/Palette.h"

#include <QApplication>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

using bench::CpuMs;
using bench::Stats;
using korvane::Window1;
using korvane::test::PaletteFixture;
using korvane::test::TempDir;

// The CPU time of `body` and of the event loop's work that it left (the view's layout and paint).
double Timed(const std::function<void()>& body) {
    double start = CpuMs();
    body();
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
    return CpuMs() - start;
}

std::string Name(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "s%07d.jsx", i);
    return name;
}

void MakeFiles(const std::string& folder, int count) {
    int dir = ::open(folder.c_str(), O_DIRECTORY | O_RDONLY);
    for (int i = 0; i < count; ++i)
        ::close(::openat(dir, Name(i * 2).c_str(), O_CREAT | O_WRONLY, 0644));
    ::close(dir);
}

// A palette listing `count` scripts, its folder followed by the test's hand only.
Window1& OpenOn(PaletteFixture& fixture, const TempDir& scripts, int count) {
    MakeFiles(scripts.path(), count);
    fixture.config.file("korvane.pref", "100\n60\n180\n420\n" + scripts.path() + "\n");
    Window1& w = fixture.open();
    w.FolderWatcher1->Changed = nullptr;
    return w;
}

// Runs the event loop until the watcher has read the change the test made.
void SeenByTheWatcher(Window1& w) {
    while (!w.FolderWatcher1->Pending())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void Print(const char* what, const Stats& stats) {
    std::printf("  %-52s %8.2f ms (min %.2f)\n", what, stats.median(), stats.min());
}

void FollowFigures() {
    constexpr int kScripts = 100000;
    PaletteFixture fixture;
    TempDir scripts;
    Window1& w = OpenOn(fixture, scripts, kScripts);
    Stats fill, add, remove, readAgain, scan, compare;
    for (int round = 0; round < 7; ++round) {
        std::string listing;
        scan.add(Timed([&] { listing = korvane::MakeListing(*w.gMyScriptFolder); }));
        compare.add(Timed([&] { korvane::ScriptFolder::Compare(w.LB1->RowStore(), listing); }));
        fill.add(Timed([&] { w.setLB1(); }));
        scripts.file(Name(kScripts + 1));
        SeenByTheWatcher(w);
        add.add(Timed([&] { w.FolderWatcher1_Changed(); }));
        ::unlink((scripts / Name(kScripts + 1)).c_str());
        SeenByTheWatcher(w);
        remove.add(Timed([&] { w.FolderWatcher1_Changed(); }));
        scripts.file(Name(kScripts + 1));
        readAgain.add(Timed([&] { w.ReloadLB1(false); }));
        ::unlink((scripts / Name(kScripts + 1)).c_str());
        w.ReloadLB1(false);
    }
    std::printf("following a folder of %d scripts (rows %d)\n", kScripts, w.LB1->ListCount());
    Print("fill (setLB1)", fill);
    Print("one script added, list brought in line", add);
    Print("one script removed, list brought in line", remove);
    Print("one script added, the folder read again as a whole", readAgain);
    Print("  of which: reading the folder (the listing)", scan);
    Print("  of which: comparing the listing with the rows", compare);
    std::printf("  added / fill %.2f, removed / fill %.2f (goal <= 0.5)\n", add.median() / fill.median(),
                remove.median() / fill.median());
}

void MenuFigures() {
    constexpr int kScripts = 300000;
    PaletteFixture fixture;
    TempDir scripts;
    Window1& w = OpenOn(fixture, scripts, kScripts);
    Stats first, last;
    for (int round = 0; round < 21; ++round) {
        first.add(Timed([&] { w.LB1_ConstructContextualMenu(0); }));
        last.add(Timed([&] { w.LB1_ConstructContextualMenu(kScripts - 1); }));
    }
    std::printf("the row menu in a list of %d rows\n", w.LB1->ListCount());
    Print("menu of the first row", first);
    Print("menu of the last script row", last);
}

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    FollowFigures();
    MenuFigures();
    return 0;
}
