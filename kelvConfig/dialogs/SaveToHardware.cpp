#include "dialogs/SaveToHardware.h"

#include "core/ActiveSwitch.h"
#include "widgets/MessageBox.h"
#include "core/UiThread.h"
#include "widgets/WaitCursor.h"

#include <QEventLoop>
#include <QProgressDialog>

#include <chrono>
#include <thread>

namespace {

constexpr int SystemRegister = 0x0006;
constexpr int ControllerPresent = 1 << 1;
constexpr int SaveRequest = 1 << 2;

// Sleeps about one second, in short steps so that a stop is seen soon.
bool pauseOneSecond(const std::atomic<bool> &stop) {
    using namespace std::chrono;
    const auto end = steady_clock::now() + milliseconds(1000);
    while (steady_clock::now() < end) {
        if (stop)
            return false;
        std::this_thread::sleep_for(milliseconds(20));
    }
    return !stop;
}

SaveToHardwareResult waitForController(const SwitchIdentity &target, QWidget *parent) {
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
    poller.start([&](const std::atomic<bool> &stop) {
        while (pauseOneSecond(stop)) {
            int value = 0;
            if (opGetSwitchRegister(target.mac.data(), target.authKey, SystemRegister, &value) != 0) {
                result = SaveToHardwareResult::PollReadFailed;
                return;
            }
            if (!(value & SaveRequest)) {
                result = SaveToHardwareResult::Saved;
                return;
            }
        }
    });
    progress.show();
    loop.exec();
    return result;
}

} // namespace

SaveToHardwareResult runSaveToHardware(QWidget *parent) {
    const SwitchIdentity target = activeSwitch().identity();
    int value = 0;
    if (opGetSwitchRegister(target.mac.data(), target.authKey, SystemRegister, &value) != 0) {
        showMessageBox(QStringLiteral("Save to hardware error"), QString(), QMessageBox::Warning, QMessageBox::Ok, parent);
        return SaveToHardwareResult::FirstReadFailed;
    }
    if (!(value & ControllerPresent)) {
        showMessageBox(QStringLiteral("8051 does'nt exist!!"), QString(), QMessageBox::Warning, QMessageBox::Ok, parent);
        return SaveToHardwareResult::NoController;
    }
    opSetSwitchRegister(target.mac.data(), target.authKey, SystemRegister, value | SaveRequest);

    SaveToHardwareResult result;
    {
        WaitCursor wait;
        result = waitForController(target, parent);
    }
    if (result == SaveToHardwareResult::Saved)
        showMessageBox(QStringLiteral("Save to hardware success"), QString(), QMessageBox::NoIcon, QMessageBox::Ok, parent);
    else if (result == SaveToHardwareResult::Cancelled)
        showMessageBox(QStringLiteral("The switch did not confirm that it stored its configuration."),
                       QStringLiteral("warning"), QMessageBox::Warning, QMessageBox::Ok, parent);
    return result;
}
