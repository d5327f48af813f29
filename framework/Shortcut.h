// Shortcuts as the program writes them ("Cmd+Q") in the toolkit's terms.
#pragma once

#include <QKeySequence>
#include <string>

namespace fw {

// "Cmd+" is the platform's command key: Qt's Ctrl, which Qt maps to Command on the Mac. Empty text
// gives the empty sequence.
inline QKeySequence ShortcutOf(std::string text) {
    if (text.rfind("Cmd+", 0) == 0)
        text.replace(0, 4, "Ctrl+");
    return QKeySequence(QString::fromStdString(text));
}

} // namespace fw
