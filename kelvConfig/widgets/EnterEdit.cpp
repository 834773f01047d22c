#include "widgets/EnterEdit.h"

#include <QKeyEvent>

namespace {

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Keys the edit keeps from its dialog and from shortcuts.
bool isKeptKey(int key) {
    return isEnter(key) || key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

} // namespace

CEnterEdit::CEnterEdit(QWidget *parent) : QLineEdit(parent) {}

bool CEnterEdit::event(QEvent *event) {
    const auto type = event->type();
    if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (isKeptKey(keyEvent->key())) {
            // Claiming the override keeps shortcuts from taking the key; for a
            // key press, this bypasses the focus chain's Tab handling.
            event->accept();
            if (type == QEvent::KeyPress)
                keyPressEvent(keyEvent);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CEnterEdit::keyPressEvent(QKeyEvent *event) {
    if (isEnter(event->key())) {
        event->accept();
        emit editComplete(this);
        return;
    }
    if (isKeptKey(event->key())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
