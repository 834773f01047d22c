// Every message box of the program goes through showMessageBox(), so that
// tests can record what would be shown and answer ahead of time.
//
// Callable from any thread: from a worker it runs on the UI thread and the
// worker waits for the answer.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <utility>

struct MessageBoxRequest {
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    // The answer of Enter (and of a test that gives none); NoButton: the toolkit's choice.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Shown under the main text: which switch, which register, what to do.
    QString informativeText;
    // Buttons that say what they do instead of the toolkit's text, e.g.
    // {QMessageBox::Apply, "Load configuration now"}; answers stay the buttons.
    QList<std::pair<QMessageBox::StandardButton, QString>> buttonTexts;
    // The answer of Esc and the close box; NoButton: the toolkit's choice.
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
};

// Shows the box (owned by parent, or by the main window when parent is null)
// and returns the button chosen.
QMessageBox::StandardButton showMessageBox(const QString &text, const QString &caption,
                                           QMessageBox::Icon icon = QMessageBox::Warning,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                           QWidget *parent = nullptr,
                                           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// The whole request, with its informative text.
QMessageBox::StandardButton showMessageBox(const MessageBoxRequest &request, QWidget *parent = nullptr);

// The pages' register-failure report: caption "error", exclamation icon, OK.
void showErrorBox(const QString &text, QWidget *parent = nullptr);

// Replaces the real dialog; an empty handler restores it. Returns the
// previous handler. The handler always runs on the UI thread.
using MessageBoxHandler = std::function<QMessageBox::StandardButton(const MessageBoxRequest &)>;
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

// The window that owns message boxes shown without a parent.
void setMessageBoxOwner(QWidget *owner);
