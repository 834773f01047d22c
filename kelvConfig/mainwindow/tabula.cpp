#include "mainwindow/tabula.h"

#include "core/switch/ActiveSwitch.h"
#include "core/base/ProgramState.h"
#include "mainwindow/tabulaDlg.h"

#include <kelvLib.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>

#include <algorithm>

void applyStartupSettings(const StartupSettings &settings) {
    // An interval of 0 from a hand-edited file would poll without pause.
    CounterPollingInterval = std::max(1, settings.counterInterval);
    helloGeneratorSetHelloInterval(std::max(1, settings.helloInterval));
    ResetEventMode = settings.resetEventMode;
    setDefaultAuthKey(settings.defaultAuthKey);
    helloGeneratorSetAuthKey(settings.defaultAuthKey);
    activeSwitch().reset(settings.defaultAuthKey);
}

int CTabulaApp::run() {
    QApplication::setWindowIcon(applicationIcon());
    AppPaths::setWorkingDirectory(AppPaths::workingDirectoryFrom(QDir::currentPath()));
    applyStartupSettings(readStartupSettings(settingsFile()));

    CTabulaDlg window;
    window.OnInitDialog();
    // Shown as an ordinary window, not run modally: a modal dialog would be
    // kept out of the task bar and Alt+Tab by many window managers.
    QEventLoop loop;
    QObject::connect(&window, &QDialog::finished, &loop, &QEventLoop::quit);
    window.show();
    loop.exec();
    return 0; // the library's threads end with the process
}
