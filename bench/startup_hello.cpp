// The yardstick of the start-up benchmark: a Qt program with the palette's widgets and nothing of its
// own. A main window of the palette's size with a menu bar of the same two menus, a tree of 10 rows
// and a push button, in the palette's text size; it writes "first-paint" and the monotonic clock in
// nanoseconds to standard error when its tree is first painted, as the palette does when asked.
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <cstdio>
#include <ctime>

namespace {

class FirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            std::fprintf(stderr, "first-paint %lld\n",
                         static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stderr);
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Hello"));

    QMenu* file = window.menuBar()->addMenu(QStringLiteral("ファイル"));
    file->addAction(QStringLiteral("終了"), QKeySequence(QStringLiteral("Ctrl+Q")), &app,
                    &QApplication::quit);
    QMenu* edit = window.menuBar()->addMenu(QStringLiteral("編集"));
    for (const char* text : {"元に戻す", "-", "カット", "コピー", "貼り付け", "削除", "-", "すべてを選択"}) {
        if (QString(text) == QStringLiteral("-"))
            edit->addSeparator();
        else
            edit->addAction(QString::fromUtf8(text));
    }

    QFont font = QApplication::font();
    font.setPixelSize(10);
    auto* content = new QWidget(&window);
    QStandardItemModel model;
    for (int i = 0; i < 10; ++i)
        model.appendRow(new QStandardItem(QStringLiteral("script %1.jsx").arg(i)));
    auto* tree = new QTreeView(content);
    tree->setModel(&model);
    tree->setHeaderHidden(true);
    tree->setUniformRowHeights(true);
    tree->setFont(font);
    tree->setGeometry(0, 0, 150, 174);
    auto* button = new QPushButton(QStringLiteral("スクリプトフォルダ選択"), content);
    button->setFont(font);
    button->setGeometry(5, 177, 140, 20);
    tree->viewport()->installEventFilter(new FirstPaint(tree));
    window.setCentralWidget(content);
    window.resize(150, 200 + window.menuBar()->sizeHint().height());
    window.show();
    return app.exec();
}
