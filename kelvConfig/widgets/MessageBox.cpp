#include "widgets/MessageBox.h"

#include "core/base/UiThread.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>

namespace {
MessageBoxHandler g_handler;
QPointer<QWidget> g_owner;
} // namespace

QMessageBox::StandardButton showMessageBox(const QString &text, const QString &caption, QMessageBox::Icon icon,
                                           QMessageBox::StandardButtons buttons, QWidget *parent,
                                           QMessageBox::StandardButton defaultButton) {
    return showMessageBox(MessageBoxRequest{text, caption, icon, buttons, defaultButton}, parent);
}

QMessageBox::StandardButton showMessageBox(const MessageBoxRequest &request, QWidget *parent) {
    QPointer<QWidget> owner = parent;
    return runOnUiThread([&] {
        if (g_handler)
            return g_handler(request);
        QWidget *boxParent = owner ? owner.data() : g_owner ? g_owner.data() : QApplication::activeWindow();
        QMessageBox box(request.icon, request.caption, request.text, request.buttons, boxParent);
        box.setInformativeText(request.informativeText);
        if (request.defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(request.defaultButton);
        if (request.escapeButton != QMessageBox::NoButton)
            box.setEscapeButton(request.escapeButton);
        for (const auto &[button, text] : request.buttonTexts)
            if (QAbstractButton *shown = box.button(button))
                shown->setText(text);
        return QMessageBox::StandardButton(box.exec());
    });
}

void showErrorBox(const QString &text, QWidget *parent) {
    showMessageBox(text, QStringLiteral("error"), QMessageBox::Warning, QMessageBox::Ok, parent);
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler) {
    return runOnUiThread([&] { return std::exchange(g_handler, std::move(handler)); });
}

void setMessageBoxOwner(QWidget *owner) { g_owner = owner; }
