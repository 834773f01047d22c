#include "support/MessageBoxRecorder.h"

MessageBoxRecorder::MessageBoxRecorder() {
    previous_ = setMessageBoxHandler([this](const MessageBoxRequest &request) {
        shown_.append(request);
        if (!answers_.isEmpty())
            return answers_.takeFirst();
        if (request.defaultButton != QMessageBox::NoButton)
            return request.defaultButton;
        for (auto button : {QMessageBox::Ok, QMessageBox::Yes})
            if (request.buttons.testFlag(button))
                return button;
        return QMessageBox::StandardButton(int(request.buttons) & -int(request.buttons)); // lowest flag
    });
}

MessageBoxRecorder::~MessageBoxRecorder() { setMessageBoxHandler(previous_); }

QStringList MessageBoxRecorder::texts() const {
    QStringList texts;
    for (const MessageBoxRequest &request : shown_)
        texts.append(request.text);
    return texts;
}
