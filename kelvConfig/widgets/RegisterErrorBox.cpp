#include "widgets/RegisterErrorBox.h"

#include "core/files/ConfigFileSection.h"
#include "core/files/Settings.h"
#include "widgets/MessageBox.h"

namespace {
constexpr int SystemRegisterAddress = 0x0006; // the controller's save request lives here
}

QString switchDetailsText(const MacAddress &mac) {
    const QString name = switchName(mac.text());
    return name == Ini::NoName ? QStringLiteral("Switch: ") + mac.text()
                               : QStringLiteral("Switch: %1 (%2)").arg(name, mac.text());
}

QString registerErrorDetails(const RegisterError &error) {
    const QString reg = QString::asprintf("0x%04X", unsigned(error.reg));
    const QString what = error.op == RegisterOp::Read
                             ? QStringLiteral("Register: %1, reading it failed").arg(reg)
                             : QStringLiteral("Register: %1, writing %2 failed")
                                   .arg(reg, QString::asprintf("0x%04X", unsigned(error.value)));
    QString advice =
        QStringLiteral("Check that the switch is powered and its cable is plugged in, and that its key in the switch "
                       "database (Overview, \"Edit Switch database\") is the key set in the switch.");
    if (error.reg == SystemRegisterAddress)
        advice += QStringLiteral(" If the switch has its own controller, check that the controller runs.");
    // No key to press: on some pages a refresh would discard what the user
    // typed or counted; repeating the command keeps it.
    advice += QStringLiteral(" Then try the same command again.");
    return switchDetailsText(error.mac) + QLatin1Char('\n') + what + QStringLiteral("\n\n") + advice;
}

QString resetWarningDetails(const MacAddress &mac) {
    return switchDetailsText(mac) +
           QStringLiteral("\n\nThe switch has restarted since its last reset was handled. \"Load configuration "
                          "now\" loads its configuration file into it and marks the reset handled; \"Acknowledge\" "
                          "marks it handled as the switch is. OK leaves it for later: the Overview marks the switch "
                          "until its reset is handled (right-click, \"Handle reset...\"). Under Option, \"Auto "
                          "Detect and Reload\" chooses what the program does with restarted switches from its next "
                          "start on.");
}

void showRegisterError(const RegisterError &error, const RegisterMessageTable &messages, QWidget *parent) {
    const RegisterMessage message = registerMessage(error, messages);
    MessageBoxRequest request{message.text, message.caption, QMessageBox::Warning, QMessageBox::Ok};
    request.informativeText = registerErrorDetails(error);
    showMessageBox(request, parent);
}

void showUnreadableValues(const QString &path, const QList<UnreadableValue> &values) {
    QStringList lines{QStringLiteral("File: ") + path};
    for (const UnreadableValue &value : values)
        lines << QStringLiteral("[%1] %2 = \"%3\"").arg(value.section, value.key, value.text);
    MessageBoxRequest request;
    request.text = QStringLiteral("Some values of the configuration file are not numbers. They were not loaded; the "
                                  "switch keeps its own values for them.");
    request.caption = QStringLiteral("warning");
    request.icon = QMessageBox::Warning;
    request.informativeText = lines.join(QLatin1Char('\n'));
    showMessageBox(request);
}

void installSectionErrorReport() {
    setSectionErrorReporter(
        [](const RegisterError &error, const RegisterMessageTable &messages) { showRegisterError(error, messages); });
    setUnreadableValueReporter(showUnreadableValues);
}
