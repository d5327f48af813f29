// Key combinations through QKeySequence.
#include "framework/Keys.h"

#include <QKeySequence>
#include <algorithm>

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
    std::string canonical = Utf8(OneCombination(keys).toString(QKeySequence::PortableText));
    // The text must read back as itself: a key the toolkit cannot spell (a control character, NUL)
    // comes out as a text that names another combination or none ("Ctrl+Alt+").
    if (canonical.empty() || std::any_of(canonical.begin(), canonical.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        }))
        return {};
    if (Utf8(OneCombination(canonical).toString(QKeySequence::PortableText)) != canonical)
        return {};
    return canonical;
}

std::string KeysForDisplay(std::string_view keys) {
    return Utf8(OneCombination(keys).toString(QKeySequence::NativeText));
}

} // namespace fw
