// A single-line edit for command lines: Enter runs the line instead of
// pressing the dialog's default button.
//
// Enter (main or keypad) emits editComplete once per press and leaves the
// text in place; the owner decides whether to clear it. Escape and Tab stay
// in the edit too, so the surrounding dialog neither closes nor moves the
// focus while the user types a command.
#pragma once

#include <QLineEdit>

class CEnterEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit CEnterEdit(QWidget *parent = nullptr);

signals:
    // Emitted synchronously: the owner has handled it when the key press returns.
    void editComplete(CEnterEdit *edit);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
