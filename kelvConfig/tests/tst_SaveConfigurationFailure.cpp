// The main window's Save configuration into a file that cannot be written:
// every attempt shows the file and the reason, and the status bar never
// calls it saved; the exit question's save to the file tells it the same way.
#include "core/switch/ActiveSwitch.h"
#include "core/base/ProgramState.h"
#include "core/files/Settings.h"
#include "mainwindow/tabulaDlg.h"
#include "support/FakeSwitch.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"
#include "widgets/StatusBar.h"

#include <QRegularExpression>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

const MacAddress kSwitch = testMac(QStringLiteral("0A:1B:2C:3D:4E:5F"));

// The main window with the active switch "core", whose configuration file
// is blocked by a directory of its name.
struct BlockedSaveBench {
    ScopedWorkingDirectory dir;
    ProgramStateGuard state;
    FakeNetwork network{FakeNetwork::Use::ProgramLibrary};
    MessageBoxRecorder boxes;
    std::unique_ptr<CTabulaDlg> window;
    const QString path = dir.file(QStringLiteral("0A_1B_2C_3D_4E_5F.kcf"));

    BlockedSaveBench() {
        network.add(kSwitch);
        activeSwitch().setIdentity(kSwitch, 0x1234);
        settingsFile().writeString(Ini::System, kSwitch.text(), QStringLiteral("core"));
        window = std::make_unique<CTabulaDlg>(); // installs the report of failed settings writes
        DiscoveredSwitchCount = 1;               // as after a pass
        QDir().mkdir(path);
    }
    QString expectedMessage() const {
        return QStringLiteral("The configuration of core was not saved: ") + QDir::toNativeSeparators(path) +
               QStringLiteral(" cannot be written (not a regular file but a directory).");
    }
    void saveFromTheMenu() const {
        for (QAction *action : window->findChild<QMenu *>(QStringLiteral("systemMenu"))->actions())
            if (action->text() == QStringLiteral("Sa&ve configuration"))
                action->trigger();
    }
};

// The line of a save ends in the time it happened; the rest is compared.
QString withoutClockTime(const QString &text) {
    static const QRegularExpression time(QStringLiteral(" at \\d\\d:\\d\\d$"));
    QString rest = text;
    return rest.contains(time) ? rest.remove(time) : QStringLiteral("(no time) ") + text;
}

} // namespace

class SaveConfigurationFailureTest : public QObject {
    Q_OBJECT

private slots:
    void everyFailedSaveIsToldAndNeverCalledSaved();
    void theExitQuestionsSaveTellsItsFailureAndStillCloses();
};

void SaveConfigurationFailureTest::everyFailedSaveIsToldAndNeverCalledSaved() {
    BlockedSaveBench bench;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        bench.boxes.clear();
        bench.saveFromTheMenu();
        QCOMPARE(bench.boxes.texts(), QStringList{bench.expectedMessage()});
        QCOMPARE(bench.boxes.shown()[0].caption, QStringLiteral("error"));
        QCOMPARE(bench.boxes.shown()[0].icon, QMessageBox::Warning);
        const QString activity = bench.window->statusBar()->activityText();
        QVERIFY2(!activity.contains(QStringLiteral("saved")), qPrintable(activity));
        QCOMPARE(activity, QStringLiteral("Saving configuration of core failed"));
    }

    QVERIFY(QDir().rmdir(bench.path)); // out of the way: the next save works and says so
    bench.boxes.clear();
    bench.saveFromTheMenu();
    QCOMPARE(bench.boxes.texts(), QStringList());
    QCOMPARE(withoutClockTime(bench.window->statusBar()->activityText()),
             QStringLiteral("Configuration of core saved to ") + QDir::toNativeSeparators(bench.path));
}

void SaveConfigurationFailureTest::theExitQuestionsSaveTellsItsFailureAndStillCloses() {
    BlockedSaveBench bench;
    bench.window->show(); // without its start-up: no discovery pass, no adapter
    QVERIFY(QTest::qWaitForWindowExposed(bench.window.get()));
    // "Save to configuration file" is the choice the question opens with.
    onNextModal([](QWidget *d) { d->findChild<QPushButton *>(QStringLiteral("yesButton"))->click(); },
                bench.window.get());
    QVERIFY(bench.window->close());
    QCOMPARE(bench.boxes.texts(), QStringList{bench.expectedMessage()});
    QVERIFY(!bench.window->statusBar()->activityText().contains(QStringLiteral("saved")));
}

QTEST_MAIN(SaveConfigurationFailureTest)
#include "tst_SaveConfigurationFailure.moc"
