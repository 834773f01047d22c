#include "widgets/RegisterErrorBox.h"

#include "core/ConfigFileSection.h"
#include "widgets/MessageBox.h"

void showRegisterError(const RegisterError &error, const RegisterMessageTable &messages, QWidget *parent) {
    const RegisterMessage message = registerMessage(error, messages);
    showMessageBox(message.text, message.caption, QMessageBox::Warning, QMessageBox::Ok, parent);
}

void installSectionErrorReport() {
    setSectionErrorReporter(
        [](const RegisterError &error, const RegisterMessageTable &messages) { showRegisterError(error, messages); });
}
