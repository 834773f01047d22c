// Records every message box the code under test shows, instead of showing
// it, and answers from a queue (when empty: the box's default button, else
// OK, Yes or the first button offered).
#pragma once

#include "widgets/MessageBox.h"

#include <QList>

class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder &) = delete;
    MessageBoxRecorder &operator=(const MessageBoxRecorder &) = delete;

    void answerNext(QMessageBox::StandardButton button) { answers_.append(button); }
    const QList<MessageBoxRequest> &shown() const { return shown_; }
    QStringList texts() const;
    void clear() { shown_.clear(); }

private:
    QList<MessageBoxRequest> shown_;
    QList<QMessageBox::StandardButton> answers_;
    MessageBoxHandler previous_;
};
