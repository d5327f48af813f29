// Reading the shortcuts file: the CPU time of ShortcutTable::Read for files of 20,000 to 160,000
// shortcuts (each doubling should about double it: the reading is linear), the median (and min) of 5
// rounds, with the keys checked by the toolkit as the palette checks them. Prints its figures; passes
// or fails nothing.
//
//   build/bench/shortcuts_bench
#include "bench/Stats.h"
#include "framework/Keys.h"
#include "settings/Shortcuts.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    korvane::test::TempDir dir;
    const char* keys[] = {"Ctrl+Alt+", "Ctrl+Shift+", "Alt+Shift+", "Meta+", "Ctrl+Meta+"};
    std::printf("%-10s %10s %14s %14s %10s\n", "shortcuts", "bytes", "median ms", "min ms", "x previous");
    double previous = 0;
    for (int count = 20000; count <= 160000; count *= 2) {
        // Folders of 100 scripts, each script with keys of its own within its folder.
        std::string content;
        for (int i = 0; i < count; ++i) {
            int inFolder = i % 100;
            content += std::string(keys[inFolder / 26 % 5]) + static_cast<char>('A' + inFolder % 26) +
                       "\t/home/me/scripts/set" + std::to_string(i / 100) + "\tTools/script" +
                       std::to_string(inFolder) + ".jsx\n";
        }
        std::string path = dir.file("korvane-shortcuts", content);
        bench::Stats stats;
        std::size_t loaded = 0;
        for (int round = 0; round < 5; ++round) {
            double start = bench::CpuMs();
            korvane::settings::ShortcutTable table =
                korvane::settings::ShortcutTable::Read(fw::FolderItem(path), fw::CanonicalKeys, nullptr);
            stats.add(bench::CpuMs() - start);
            loaded = table.Entries().size();
        }
        if (loaded != static_cast<std::size_t>(count))
            std::printf("(only %zu of them loaded)\n", loaded);
        std::printf("%-10d %10zu %14.1f %14.1f %10s\n", count, content.size(), stats.median(), stats.min(),
                    previous > 0 ? std::to_string(stats.median() / previous).substr(0, 4).c_str() : "");
        previous = stats.median();
    }
    return 0;
}
