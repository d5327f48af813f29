// Figures for the script tree on folders far larger than anyone keeps, each measured side by side in
// one run against two yardsticks built here: a bare readdir of the same folders (what no listing can
// do without) and a minimal hand-written QAbstractItemModel holding the same names in the same order
// ("custom model"), shown in a QTreeView like the palette's. QStandardItemModel is shown for scale.
// Times are CPU time of the process (all threads), min and median of several rounds, the rounds of
// the competitors interleaved. Memory is the heap in use (mallinfo2) that a filled list adds, per
// listed file. A folder row is opened again and again at once, and also once more a while after it
// closed, when what the close freed may have gone back to the system (the custom model's view keeps
// its records of the rows it showed). Prints its figures; passes or fails nothing.
//
//   build/bench/listing_bench [fixture folder [part of a figure's name: only those figures]]
// Each figure runs in a fresh process of its own (this program, given the figure's whole name).
// A fixture folder given on the command line is filled once and kept for later runs (about 2.3
// million empty files); without one, the fixtures are made in a temp folder and removed at the end.
#include "bench/Stats.h"
#include "framework/Controls.h"
#include "framework/ListboxModel.h"
#include "framework/ListboxView.h"
#include "tests/support/Palette.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using bench::CpuMs;
using bench::Stats;
using korvane::Window1;
using korvane::test::PaletteFixture;

double Timed(const std::function<void()>& body) {
    double start = CpuMs();
    body();
    return CpuMs() - start;
}

long HeapBytes() {
    struct mallinfo2 info = ::mallinfo2();
    return static_cast<long>(info.uordblks + info.hblkhd);
}

// Runs the event loop for `ms` milliseconds: what a list does a while after a change.
void Idle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        ::usleep(10000);
    }
}

// Runs the event loop until the views have laid out and painted what changed.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// --- fixtures ---

std::string Name12(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "s%07d.jsx", i);
    return name;
}

std::string Name28(int i) {
    char name[40];
    std::snprintf(name, sizeof name, "Align to artboard %06d.jsx", i);
    return name;
}

// A fixture whose link could not be made would be measured as another one: the run stops instead.
void Link(const std::string& target, const std::string& link) {
    if (::symlink(target.c_str(), link.c_str()) != 0) {
        std::perror(link.c_str());
        std::exit(1);
    }
}

void MakeFiles(const std::string& folder, int count, const std::function<std::string(int)>& name) {
    ::mkdir(folder.c_str(), 0755);
    int dir = ::open(folder.c_str(), O_DIRECTORY | O_RDONLY);
    for (int i = 0; i < count; ++i) {
        int fd = ::openat(dir, name(i).c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    ::close(dir);
}

// Makes `folder` with `make` unless a finished one is there from an earlier run.
void Fixture(const std::string& folder, const std::function<void()>& make) {
    std::string done = folder + ".done";
    if (::access(done.c_str(), F_OK) == 0)
        return;
    std::printf("  making %s\n", folder.c_str());
    std::fflush(stdout);
    make();
    ::close(::open(done.c_str(), O_CREAT | O_WRONLY, 0644));
}

// --- yardstick 1: a bare readdir of the folder and of each folder in it ---

std::size_t BareReaddir(const std::string& folder, bool descend) {
    std::size_t entries = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    while (const dirent* entry = ::readdir(dir)) {
        ++entries;
        if (descend && entry->d_name[0] != '.' && (entry->d_type == DT_DIR || entry->d_type == DT_LNK))
            entries += BareReaddir(folder + "/" + entry->d_name, false);
    }
    ::closedir(dir);
    return entries;
}

// --- yardstick 2: what a hand-written model does with the same folder ---

struct Node {
    std::string name;
    std::vector<std::string> children;
    bool folder = false;
};

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        x = (x >= 'A' && x <= 'Z') ? x + 32 : x;
        y = (y >= 'A' && y <= 'Z') ? y + 32 : y;
        if (x != y)
            return x < y;
    }
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

struct Entry {
    std::string name;
    unsigned char type;
};

std::vector<Entry> SortedEntries(const std::string& folder) {
    std::vector<Entry> entries;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                entries.push_back({entry->d_name, entry->d_type});
        }
        ::closedir(dir);
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return LessIgnoringCase(a.name, b.name); });
    return entries;
}

// The same two levels as the palette: visible top-level entries, and every entry of their folders.
// The kind comes from the folder's listing; only links and file systems that leave it open are asked.
std::vector<Node> ReadTree(const std::string& folder) {
    std::vector<Node> nodes;
    for (Entry& entry : SortedEntries(folder)) {
        if (entry.name[0] == '.')
            continue;
        Node node;
        std::string path = folder + "/" + entry.name;
        struct stat st {};
        node.folder = entry.type == DT_DIR || ((entry.type == DT_LNK || entry.type == DT_UNKNOWN) &&
                                               ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
        if (node.folder) {
            for (Entry& child : SortedEntries(path))
                node.children.push_back(std::move(child.name));
        }
        node.name = std::move(entry.name);
        nodes.push_back(std::move(node));
    }
    return nodes;
}

class CustomModel : public QAbstractItemModel {
public:
    void Fill(const std::string& folder) {
        beginResetModel();
        m_nodes = ReadTree(folder);
        endResetModel();
    }
    void Clear() {
        beginResetModel();
        std::vector<Node>().swap(m_nodes);
        endResetModel();
    }
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
        if (!parent.isValid())
            return row >= 0 && row < static_cast<int>(m_nodes.size()) ? createIndex(row, column, quintptr(0))
                                                                      : QModelIndex();
        return createIndex(row, column, quintptr(parent.row()) + 1);
    }
    QModelIndex parent(const QModelIndex& child) const override {
        if (!child.isValid() || child.internalId() == 0)
            return {};
        return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr(0));
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        if (!parent.isValid())
            return static_cast<int>(m_nodes.size());
        if (parent.internalId() != 0 || parent.column() != 0)
            return 0;
        return static_cast<int>(m_nodes[static_cast<std::size_t>(parent.row())].children.size());
    }
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    bool hasChildren(const QModelIndex& parent = {}) const override { return rowCount(parent) > 0; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const std::string& text =
            index.internalId() == 0
                ? m_nodes[static_cast<std::size_t>(index.row())].name
                : m_nodes[index.internalId() - 1].children[static_cast<std::size_t>(index.row())];
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }

private:
    std::vector<Node> m_nodes;
};

void FillStandard(QStandardItemModel& model, const std::string& folder) {
    model.clear();
    QList<QStandardItem*> rows;
    for (Node& node : ReadTree(folder)) {
        auto* item = new QStandardItem(QString::fromStdString(node.name));
        if (node.folder) {
            QList<QStandardItem*> children;
            children.reserve(static_cast<qsizetype>(node.children.size()));
            for (const std::string& child : node.children)
                children.push_back(new QStandardItem(QString::fromStdString(child)));
            item->appendRows(children);
        }
        rows.push_back(item);
    }
    model.invisibleRootItem()->appendRows(rows);
}

// A tree view set up as the palette's, the same size, shown.
std::unique_ptr<QTreeView> ViewLike(QWidget* palette, QAbstractItemModel* model) {
    auto view = std::make_unique<QTreeView>();
    view->setModel(model);
    view->setUniformRowHeights(true);
    view->setHeaderHidden(true);
    view->header()->setStretchLastSection(true);
    view->resize(palette->size());
    view->show();
    return view;
}

// --- figures ---

struct Bench {
    explicit Bench(Window1& window) : w(window) {}
    Window1& w;
    CustomModel custom;
    QStandardItemModel standard;
    std::unique_ptr<QTreeView> customView;
    std::unique_ptr<QTreeView> standardView;

    // An empty list and a fresh item for the folder, which has not read its entries yet.
    void korvaneEmpty(const std::string& folder) {
        w.LB1->DeleteAllRows();
        w.gMyScriptFolder = fw::GetFolderItem(folder);
        Settle();
    }
    double korvaneFill() {
        return Timed([&] {
            w.setLB1();
            Settle();
        });
    }
};

// The heap in use that a fill adds, and, for a folder row, what opening and closing it leave: each
// measured in a fresh process (this program, run with --heap), so that what earlier figures left in
// the views and the allocator does not count. The view's own records of its rows count. After a
// close, the heap is read at once and again once the list has given back the room it keeps a while.
std::vector<long> HeapFigures(const char* self, const std::string& kind, const std::string& folder) {
    std::string command = std::string("'") + self + "' --heap " + kind + " '" + folder + "'";
    std::vector<long> figures;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        long value = 0;
        while (std::fscanf(pipe, "%ld", &value) == 1)
            figures.push_back(value);
        ::pclose(pipe);
    }
    figures.resize(4, 0);
    return figures;
}

void Fill(Bench& b, const char* self, const char* what, const std::string& folder, bool descend, int rounds,
          bool standard) {
    Stats bare, ours, custom, stdModel;
    int listed = 0;
    std::size_t files = 0; // names listed: top-level entries and the entries of their folders
    for (const Node& node : ReadTree(folder))
        files += 1 + node.children.size();
    BareReaddir(folder, descend); // the folders in the page cache for all
    for (int round = 0; round < rounds; ++round) {
        bare.add(Timed([&] { BareReaddir(folder, descend); }));

        b.korvaneEmpty(folder);
        ours.add(b.korvaneFill());
        listed = b.w.LB1->ListCount();
        b.korvaneEmpty(folder);

        custom.add(Timed([&] {
            b.custom.Fill(folder);
            Settle();
        }));
        b.custom.Clear();
        Settle();

        if (standard) {
            stdModel.add(Timed([&] {
                FillStandard(b.standard, folder);
                Settle();
            }));
            b.standard.clear();
            Settle();
        }
    }
    b.korvaneEmpty(folder);
    long oursBytes = HeapFigures(self, "korvane", folder)[0];
    long customBytes = HeapFigures(self, "custom", folder)[0];
    long standardBytes = standard ? HeapFigures(self, "standard", folder)[0] : 0;

    std::printf("fill, %-26s  korvane %7.1f (min %7.1f)  readdir %6.1f  custom %7.1f", what, ours.median(),
                ours.min(), bare.median(), custom.median());
    if (standard)
        std::printf("  QStandardItemModel %7.1f", stdModel.median());
    std::printf(" ms\n    ratio vs readdir %.2f (goal <= 2.5), vs custom %.2f (goal <= 1.0);",
                ours.median() / bare.median(), ours.median() / custom.median());
    std::printf(" heap per name: korvane %.0f B (goal <= 110), custom %.0f B",
                double(oursBytes) / double(files), double(customBytes) / double(files));
    if (standard)
        std::printf(", QStandardItemModel %.0f B", double(standardBytes) / double(files));
    std::printf("  [%zu names, %d rows, %d rounds]\n", files, listed, rounds);
    std::fflush(stdout);
}

// A while after a close: long enough for what the close left to be given back, where anything is.
constexpr int kReopenAfterMs = 2500;

struct OpenClose {
    Stats open, close;
    Stats reopen; // opened again once the list has had time to give back the room a close left
};

OpenClose OpenCloseFigure(Bench& b, const char* self, const char* what, const std::string& folder,
                          int rounds) {
    OpenClose ours, custom;
    b.korvaneEmpty(folder);
    b.korvaneFill();
    for (int round = 0; round < rounds; ++round) {
        ours.open.add(Timed([&] {
            b.w.LB1->SetExpanded(0, true);
            Settle();
        }));
        ours.close.add(Timed([&] {
            b.w.LB1->SetExpanded(0, false);
            Settle();
        }));
    }
    for (int round = 0; round < rounds; ++round) {
        Idle(kReopenAfterMs);
        ours.reopen.add(Timed([&] {
            b.w.LB1->SetExpanded(0, true);
            Settle();
        }));
        b.w.LB1->SetExpanded(0, false);
        Settle();
    }
    int children = b.w.LB1->ListCount();
    b.w.LB1->SetExpanded(0, true);
    children = b.w.LB1->ListCount() - children;
    b.w.LB1->SetExpanded(0, false);
    b.korvaneEmpty(folder);

    b.custom.Fill(folder);
    Settle();
    QModelIndex top = b.custom.index(0, 0);
    for (int round = 0; round < rounds; ++round) {
        custom.open.add(Timed([&] {
            b.customView->expand(top);
            Settle();
        }));
        custom.close.add(Timed([&] {
            b.customView->collapse(top);
            Settle();
        }));
    }
    for (int round = 0; round < rounds; ++round) {
        Idle(kReopenAfterMs);
        custom.reopen.add(Timed([&] {
            b.customView->expand(top);
            Settle();
        }));
        b.customView->collapse(top);
        Settle();
    }
    b.custom.Clear();
    Settle();

    std::printf(
        "open, %-26s  korvane %7.1f (min %7.1f)  custom %6.1f (min %6.1f) ms  ratio %.2f (goal <= 1.5)\n",
        what, ours.open.median(), ours.open.min(), custom.open.median(), custom.open.min(),
        ours.open.median() / custom.open.median());
    std::printf("open again %.1f s after closing, %s:  korvane %7.1f (min %7.1f)  custom %6.1f (min %6.1f) ms"
                "  ratio %.2f (goal <= 1.5); custom's first open %.1f ms\n",
                kReopenAfterMs / 1000.0, what, ours.reopen.median(), ours.reopen.min(),
                custom.reopen.median(), custom.reopen.min(), ours.reopen.median() / custom.reopen.median(),
                custom.open.samples.front());
    std::printf(
        "close, %-25s  korvane %7.1f (min %7.1f)  custom %6.1f (min %6.1f) ms  [%d child rows, %d rounds]\n",
        what, ours.close.median(), ours.close.min(), custom.close.median(), custom.close.min(), children,
        rounds);
    std::vector<long> heap = HeapFigures(self, "open", folder);
    std::vector<long> customHeap = HeapFigures(self, "open-custom", folder);
    auto mb = [](long bytes) { return double(bytes) / 1048576.0; };
    std::printf(
        "    heap added: korvane filled %.1f MB, opened %.1f MB, closed again %.1f MB, %.1f s later %.1f MB;"
        " custom filled %.1f MB, opened %.1f MB, closed again %.1f MB, later %.1f MB\n",
        mb(heap[0]), mb(heap[1]), mb(heap[2]), kReopenAfterMs / 1000.0, mb(heap[3]), mb(customHeap[0]),
        mb(customHeap[1]), mb(customHeap[2]), mb(customHeap[3]));
    std::fflush(stdout);
    return ours;
}

// --heap: prints the heap that `kind` adds for `folder`, from a palette (or view) that has held no rows.
int HeapChild(const std::string& kind, const std::string& folder) {
    PaletteFixture fixture;
    Window1& w = fixture.open();
    w.SetHeight(800);
    w.gMyScriptFolder = fw::GetFolderItem(folder);
    Settle();
    CustomModel custom;
    QStandardItemModel standard;
    std::unique_ptr<QTreeView> view;
    if (kind == "custom" || kind == "open-custom")
        view = ViewLike(w.LB1->View(), &custom);
    if (kind == "standard")
        view = ViewLike(w.LB1->View(), &standard);
    Settle();
    long before = HeapBytes();
    if (kind == "custom" || kind == "open-custom")
        custom.Fill(folder);
    else if (kind == "standard")
        FillStandard(standard, folder);
    else
        w.setLB1();
    Settle();
    std::printf("%ld\n", HeapBytes() - before);
    if (kind == "open") {
        w.LB1->SetExpanded(0, true);
        Settle();
        std::printf("%ld\n", HeapBytes() - before);
        w.LB1->SetExpanded(0, false);
        Settle();
        std::printf("%ld\n", HeapBytes() - before);
        Idle(kReopenAfterMs);
        std::printf("%ld\n", HeapBytes() - before);
    }
    if (kind == "open-custom") {
        view->expand(custom.index(0, 0));
        Settle();
        std::printf("%ld\n", HeapBytes() - before);
        view->collapse(custom.index(0, 0));
        Settle();
        std::printf("%ld\n", HeapBytes() - before);
        Idle(kReopenAfterMs);
        std::printf("%ld\n", HeapBytes() - before);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc == 4 && std::string(argv[1]) == "--heap")
        return HeapChild(argv[2], argv[3]);

    std::unique_ptr<korvane::test::TempDir> temp;
    std::string root;
    if (argc > 1) {
        root = argv[1];
        ::mkdir(root.c_str(), 0755);
    } else {
        temp = std::make_unique<korvane::test::TempDir>();
        root = temp->path();
    }
    std::printf("fixtures in %s\n", root.c_str());
    const std::string flat100k12 = root + "/flat100k-12", flat100k28 = root + "/flat100k-28";
    const std::string flat1m12 = root + "/flat1m-12", flat1m28 = root + "/flat1m-28";
    const std::string nested = root + "/nested", wide100k = root + "/wide100k", wide1m = root + "/wide1m";
    Fixture(flat100k12, [&] { MakeFiles(flat100k12, 100000, Name12); });
    Fixture(flat100k28, [&] { MakeFiles(flat100k28, 100000, Name28); });
    Fixture(flat1m12, [&] { MakeFiles(flat1m12, 1000000, Name12); });
    Fixture(flat1m28, [&] { MakeFiles(flat1m28, 1000000, Name28); });
    Fixture(nested, [&] {
        ::mkdir(nested.c_str(), 0755);
        for (int i = 0; i < 1000; ++i)
            MakeFiles(nested + "/Folder " + std::to_string(1000 + i), 100, Name12);
    });
    // A folder row whose folder holds 100,000 or 1,000,000 files: a link to the flat fixtures.
    Fixture(wide100k, [&] {
        ::mkdir(wide100k.c_str(), 0755);
        Link(flat100k12, wide100k + "/Folder");
    });
    Fixture(wide1m, [&] {
        ::mkdir(wide1m.c_str(), 0755);
        Link(flat1m12, wide1m + "/Folder");
    });

    PaletteFixture fixture;
    Window1& w = fixture.open();
    w.SetHeight(800);
    Settle();
    Bench b{w};
    b.customView = ViewLike(w.LB1->View(), &b.custom);
    b.standardView = ViewLike(w.LB1->View(), &b.standard);
    Settle();

    const int rounds = 5;
    const std::string only = argc > 2 ? argv[2] : "";
    // Each figure runs in a process of its own, so that what one figure leaves in the allocator and
    // the views (a million QStandardItems freed, say) does not slow the next; a figure asked for by
    // its whole name runs here.
    auto run = [&](const std::string& figure, const std::function<void()>& body) {
        if (figure.find(only) == std::string::npos)
            return;
        if (only == figure) {
            body();
            return;
        }
        std::fflush(stdout);
        std::string command = std::string("'") + argv[0] + "' '" + root + "' '" + figure + "'";
        if (std::system(command.c_str()) != 0)
            std::printf("%s: failed\n", figure.c_str());
    };
    struct FillCase {
        const char* what;
        const std::string& folder;
        bool descend;
        bool standard;
    };
    for (const FillCase& c : {FillCase{"100,000 files (12 B names)", flat100k12, false, true},
                              FillCase{"100,000 files (28 B names)", flat100k28, false, false},
                              FillCase{"1,000 folders x 100 files", nested, true, false},
                              FillCase{"1,000,000 files (12 B names)", flat1m12, false, true},
                              FillCase{"1,000,000 files (28 B names)", flat1m28, false, false}}) {
        run(std::string("fill, ") + c.what,
            [&] { Fill(b, argv[0], c.what, c.folder, c.descend, rounds, c.standard); });
    }
    run("open and close", [&] {
        OpenClose small = OpenCloseFigure(b, argv[0], "100,000 children", wide100k, rounds);
        OpenClose large = OpenCloseFigure(b, argv[0], "1,000,000 children", wide1m, rounds);
        std::printf("close, 1,000,000 / 100,000 children: ratio %.1f (linear is 10); open: %.1f\n",
                    large.close.median() / small.close.median(), large.open.median() / small.open.median());
    });
    return 0;
}
