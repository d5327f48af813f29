// Figures for the script tree on folders far larger than anyone keeps: filling the list against a bare
// readdir of the same folders, opening and closing a folder row against its number of children, and
// the peak memory after listing 100,000 files. Prints its figures; passes or fails nothing.
#include "tests/support/Palette.h"

#include <QApplication>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using korvane::Window1;
using korvane::test::PaletteFixture;
using korvane::test::TempDir;
using Clock = std::chrono::steady_clock;

double Millis(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The best of `runs` timings of `body`, in ms.
double Best(int runs, const std::function<void()>& body) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        body();
        best = std::min(best, Millis(Clock::now() - start));
    }
    return best;
}

void MakeFiles(const std::string& folder, int count) {
    ::mkdir(folder.c_str(), 0755);
    for (int i = 0; i < count; ++i) {
        std::string path = folder + "/script " + std::to_string(i) + ".jsx";
        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0)
            ::close(fd);
    }
}

// What a scan cannot do without: every entry of the top folder and of each folder in it, by readdir.
std::size_t BareReaddir(const std::string& folder, bool descend) {
    std::size_t entries = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    while (const dirent* entry = ::readdir(dir)) {
        ++entries;
        if (descend && entry->d_type == DT_DIR && entry->d_name[0] != '.')
            entries += BareReaddir(folder + "/" + entry->d_name, false);
    }
    ::closedir(dir);
    return entries;
}

long PeakKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void Settle() {
    QApplication::processEvents();
    QApplication::processEvents();
}

void FillFigure(Window1& w, const char* what, const std::string& folder, bool descend) {
    w.gMyScriptFolder = fw::GetFolderItem(folder);
    BareReaddir(folder, descend); // warm the cache for both
    double bare = Best(5, [&] { BareReaddir(folder, descend); });
    double fill = Best(5, [&] {
        w.setLB1();
        Settle();
    });
    std::printf("fill, %-28s %9.1f ms   bare readdir %8.1f ms   ratio %5.2f  (goal <= 4)  rows %d\n", what,
                fill, bare, fill / bare, w.LB1->ListCount());
}

double OpenCloseFigure(Window1& w, const char* what, const std::string& folder) {
    w.gMyScriptFolder = fw::GetFolderItem(folder);
    w.setLB1();
    Settle();
    double open = 0;
    double close = 0;
    double both = Best(5, [&] {
        auto start = Clock::now();
        w.LB1->SetExpanded(0, true);
        Settle();
        open = Millis(Clock::now() - start);
        start = Clock::now();
        w.LB1->SetExpanded(0, false);
        Settle();
        close = Millis(Clock::now() - start);
    });
    std::printf("open and close, %-20s %9.1f ms   (open %.1f ms, close %.1f ms)\n", what, both, open, close);
    return both;
}

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    TempDir data;
    std::printf("making fixture folders in %s ...\n", data.path().c_str());
    MakeFiles(data / "flat", 100000);
    ::mkdir((data / "nested").c_str(), 0755);
    for (int i = 0; i < 1000; ++i)
        MakeFiles(data / "nested/folder " + std::to_string(i), 100);
    ::mkdir((data / "wide10k").c_str(), 0755);
    MakeFiles(data / "wide10k/Folder", 10000);
    ::mkdir((data / "wide100k").c_str(), 0755);
    MakeFiles(data / "wide100k/Folder", 100000);

    PaletteFixture fixture;
    Window1& w = fixture.open();
    w.SetHeight(800);
    long before = PeakKilobytes();

    w.gMyScriptFolder = fw::GetFolderItem(data / "flat");
    w.setLB1();
    Settle();
    long afterFlat = PeakKilobytes();
    std::printf("peak memory: %.1f MB before listing, %.1f MB after listing 100,000 files (+%.1f MB)\n",
                before / 1024.0, afterFlat / 1024.0, (afterFlat - before) / 1024.0);

    FillFigure(w, "100,000 files", data / "flat", false);
    FillFigure(w, "1,000 folders x 100 files", data / "nested", true);

    double small = OpenCloseFigure(w, "10,000 children", data / "wide10k");
    double large = OpenCloseFigure(w, "100,000 children", data / "wide100k");
    std::printf("open and close, 100,000 / 10,000 children: ratio %.1f  (linear is 10)\n", large / small);
    return 0;
}
