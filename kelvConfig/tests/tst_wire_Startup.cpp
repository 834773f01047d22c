// A newcomer's start on the simulated demo network: the adapter dialog
// offers the bench adapter, OK opens it, and the main window shows the
// three switches with the first one active.
#include "core/switch/ActiveSwitch.h"
#include "core/base/ProgramState.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"
#include "core/program/ProgramStart.h"
#include "mainwindow/tabulaDlg.h"

#include "BenchAdapter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

class StartupWireTest : public QObject {
    Q_OBJECT

private slots:
    void chooseTheAdapterAndSeeTheSwitches();
};

void StartupWireTest::chooseTheAdapterAndSeeTheSwitches() {
    if (!kelvtest::benchAdapterName())
        QSKIP(kelvtest::OffBenchNote);
    const QString bench = QString::fromStdString(*kelvtest::benchAdapterName());
    ScopedWorkingDirectory dir;
    MessageBoxRecorder boxes; // the demo's switch without controller reports a reset
    applyStartupSettings(readStartupSettings(settingsFile()));

    CTabulaDlg window;
    QStringList offered;
    onNextModal([&](QWidget *dialog) {
        auto *list = dialog->findChild<QComboBox *>("adapterList");
        for (int i = 0; i < list->count(); ++i)
            offered << list->itemData(i).toString();
        list->setCurrentIndex(list->findData(bench));
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    window.OnInitDialog();
    QVERIFY2(offered.contains(bench), qPrintable(offered.join(", ")));
    window.show();

    QTRY_COMPARE_WITH_TIMEOUT(window.switchSelector()->count(), 3, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(window.switchSelector()->currentIndex(), 0, 15000);
    QCOMPARE(window.switchSelector()->itemText(0), QStringLiteral("02:00:00:00:10:01 (SWITCH1)"));
    QCOMPARE(activeSwitch().mac().text(), QStringLiteral("02:00:00:00:10:01"));
    QCOMPARE(DiscoveredSwitchCount.load(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(activeSwitch().layout().portCount, 26, 15000);
    onNextModal([](QWidget *exitQuestion) { exitQuestion->findChild<QPushButton *>("noButton")->click(); }, &window);
    window.close();
}

QTEST_MAIN(StartupWireTest)
#include "tst_wire_Startup.moc"
