// Key combinations through QKeySequence.
#include "framework/Keys.h"

#include <QKeySequence>

namespace fw {
namespace {

// One combination of a known key, or the empty sequence.
QKeySequence OneCombination(std::string_view keys) {
    QKeySequence sequence = QKeySequence::fromString(
        QString::fromUtf8(keys.data(), static_cast<qsizetype>(keys.size())), QKeySequence::PortableText);
    if (sequence.count() != 1)
        return {};
    switch (sequence[0].key()) {
    case Qt::Key_unknown:
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return {}; // a modifier on its own is no combination
    default:
        return sequence;
    }
    return sequence;
}

std::string Utf8(const QString& text) {
    return text.toStdString();
}

} // namespace

std::string CanonicalKeys(std::string_view keys) {
    return Utf8(OneCombination(keys).toString(QKeySequence::PortableText));
}

std::string KeysForDisplay(std::string_view keys) {
    return Utf8(OneCombination(keys).toString(QKeySequence::NativeText));
}

} // namespace fw
