// Drives one of the toolkit's modal dialogs as a user would, from a test.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace korvane::test {

// Calls `show`, which opens a modal dialog and waits for its answer, and plays `user` on the dialog
// once it is up; a dialog the user leaves open is then cancelled. Returns what `show` answered.
template <class Answer>
Answer RunModal(const std::function<Answer()>& show, const std::function<void(QDialog&)>& user) {
    Answer answer{};
    // From inside an event loop of its own: a palette closed by an earlier test has ended the
    // application's loop, and a modal loop would end at once.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            user(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        answer = show();
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    return answer;
}

} // namespace korvane::test
