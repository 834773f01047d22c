#include "dialogs/SaveToHardware.h"

#include "core/base/UiThread.h"
#include "widgets/MessageBox.h"
#include "widgets/WaitCursor.h"

#include <QEventLoop>
#include <QProgressDialog>

namespace {

SaveToHardwareResult waitWithProgress(SwitchRegisters &registers, Clock &clock, QWidget *parent) {
    QProgressDialog progress(QStringLiteral("Waiting for the switch to store its configuration..."),
                             QStringLiteral("Cancel"), 0, 0, parent);
    progress.setObjectName(QStringLiteral("saveToHardwareProgress"));
    progress.setWindowTitle(QStringLiteral("Save to Hardware"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    std::atomic<SaveToHardwareResult> result{SaveToHardwareResult::Cancelled};
    WorkerTask poller;
    QEventLoop loop;
    QObject::connect(&poller, &WorkerTask::finished, &loop, &QEventLoop::quit);
    QObject::connect(&progress, &QProgressDialog::canceled, &poller, &WorkerTask::requestStop);
    poller.start([&](const std::atomic<bool> &stop) { result = waitForControllerSave(registers, clock, stop); });
    progress.show();
    loop.exec();
    return result;
}

void say(const QString &text, const QString &caption, QMessageBox::Icon icon, QWidget *parent) {
    showMessageBox(text, caption, icon, QMessageBox::Ok, parent);
}

} // namespace

SaveToHardwareResult runSaveToHardware(const SwitchContext &sw, QWidget *parent) {
    SaveToHardwareResult result = requestSaveToHardware(sw.registers());
    if (result == SaveToHardwareResult::Requested) {
        WaitCursor wait;
        result = waitWithProgress(sw.registers(), sw.clock(), parent);
    }
    switch (result) {
    case SaveToHardwareResult::FirstReadFailed:
        say(QStringLiteral("Save to hardware error"), QString(), QMessageBox::Warning, parent);
        break;
    case SaveToHardwareResult::NoController:
        say(QStringLiteral("8051 does'nt exist!!"), QString(), QMessageBox::Warning, parent);
        break;
    case SaveToHardwareResult::Saved:
        say(QStringLiteral("Save to hardware success"), QString(), QMessageBox::NoIcon, parent);
        break;
    case SaveToHardwareResult::Cancelled:
        say(QStringLiteral("The switch did not confirm that it stored its configuration."), QStringLiteral("warning"),
            QMessageBox::Warning, parent);
        break;
    case SaveToHardwareResult::Requested:
    case SaveToHardwareResult::PollReadFailed: break;
    }
    return result;
}
