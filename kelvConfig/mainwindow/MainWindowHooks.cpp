#include "mainwindow/MainWindowHooks.h"

#include "core/files/IniFile.h"
#include "widgets/MessageBox.h"
#include "widgets/RegisterErrorBox.h"
#include "widgets/StatusBar.h"
#include "widgets/WaitProgress.h"
#include "widgets/WriteReport.h"

#include <QAccessibleWidget>

namespace {

// Announced as a window, not as a dialog: it is the program's main window.
QAccessibleInterface *mainWindowAccessible(const QString &className, QObject *object) {
    if (className == QLatin1String("CTabulaDlg") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

MainWindowHooks::MainWindowHooks(QWidget *window, StatusBar *statusBar) {
    setMessageBoxOwner(window);
    installWaitProgress();
    // The first failed write of a run is told; later ones only logged.
    setIniWriteFailureReporter([](const QString &path, const QString &reason) {
        showMessageBox(QStringLiteral("Settings are not being saved: %1 cannot be written (%2).").arg(path, reason),
                       QStringLiteral("warning"));
    });
    installSectionErrorReport();
    setWriteReportSink(
        [statusBar](const WriteReport &report) { statusBar->showSwitchActivity(writeReportText(report), report.mac); });
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(mainWindowAccessible);
        return true;
    }();
    (void)accessibleInstalled;
}

MainWindowHooks::~MainWindowHooks() {
    setMessageBoxOwner(nullptr);
    setIniWriteFailureReporter(nullptr);
    setWriteReportSink(nullptr);
}
