// Against the simulated demo network: the switch selector, switch selection
// with its port layout, and Save to Hardware with and without a controller.
#include "core/switch/ActiveSwitch.h"
#include "core/switch/SwitchAccess.h"
#include "core/base/ProgramState.h"
#include "dialogs/SaveToHardware.h"
#include "core/files/Settings.h"
#include "core/base/UiThread.h"
#include "support/Bench.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"
#include "mainwindow/tabulaDlg.h"

#include "SimControl.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {

const MacAddress kCoreMac = testMac(kCore);
const MacAddress kAccessMac = testMac(kAccess);
const MacAddress kEdgeMac = testMac(kEdge);
constexpr int kDemoKey = kelvtest::demo::Key;

QStringList selectorTexts(const CTabulaDlg &window) {
    QStringList texts;
    for (int i = 0; i < window.switchSelector()->count(); ++i)
        texts << window.switchSelector()->itemText(i);
    return texts;
}

// Presses Cancel in the Save to Hardware progress dialog once it shows.
void cancelProgressWhenShown() {
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *progress = qobject_cast<QProgressDialog *>(w);
                progress && progress->objectName() == "saveToHardwareProgress" && progress->isVisible()) {
                timer->stop();
                timer->deleteLater();
                progress->findChild<QPushButton *>()->click(); // as the user does
                return;
            }
    });
    timer->start(50);
}

} // namespace

class SwitchContextWireTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void selectorListsSwitchesWithGeneratedNames();
    void selectingASwitchReadsItsKeyAndLayout();
    void refillFromAWorkerThread();
    void saveToHardwareWaitsForTheController();
    void saveToHardwareWithoutController();
    void saveToHardwareCancelledWhenTheControllerNeverAnswers();
    void saveToHardwareFirstReadFails();
    void exitDialogHardwareWithoutControllerStillCloses();

private:
    std::optional<kelvsim::SimControl> sim_;
    std::optional<ScopedWorkingDirectory> dir_;
};

void SwitchContextWireTest::initTestCase() {
    if (!kelvtest::benchAdapterName())
        QSKIP(kelvtest::OffBenchNote);
    QVERIFY2(openBenchAdapter(), "the bench adapter $KELV_BENCH_ADAPTER could not be opened");
    QVERIFY2(discoverSwitches(3), "the three demo switches did not answer");
    sim_.emplace(kelvsim::SimControl::fromEnvironment());
}

void SwitchContextWireTest::init() {
    dir_.emplace(); // a fresh settings file for every test
    activeSwitch().reset(kDemoKey);
    sim_->setSetting(kelvsim::setting::SaveMs, "1500");
}

void SwitchContextWireTest::selectorListsSwitchesWithGeneratedNames() {
    settingsFile().writeString(Ini::System, "02:00:00:00:10:03", "edge of hall 2");
    activeSwitch().setIdentity(kAccessMac, kDemoKey);
    CTabulaDlg window;
    DiscoveredSwitchCount = 3; // creating the Overview page resets it
    window.RefillSwitchSelector();
    QCOMPARE(selectorTexts(window), QStringList({"02:00:00:00:10:01 (SWITCH1)", "02:00:00:00:10:02 (SWITCH2)",
                                                 "02:00:00:00:10:03 (edge of hall 2)"}));
    QCOMPARE(switchName("02:00:00:00:10:02"), QStringLiteral("SWITCH2"));
    QCOMPARE(window.switchSelector()->currentIndex(), 1);
    QCOMPARE(activeSwitch().layout().variant, 1);
    QCOMPARE(activeSwitch().layout().portCount, 24);

    activeSwitch().setIdentity(*MacAddress::fromText("02:00:00:00:99:99"), kDemoKey);
    window.RefillSwitchSelector();
    QCOMPARE(window.switchSelector()->currentIndex(), -1); // not among the records
    QCOMPARE(activeSwitch().layout().variant, 1);          // the port map stays as it was
}

void SwitchContextWireTest::selectingASwitchReadsItsKeyAndLayout() {
    activeSwitch().setIdentity(kAccessMac, kDemoKey);
    CTabulaDlg window;
    DiscoveredSwitchCount = 3; // creating the Overview page resets it
    window.RefillSwitchSelector();

    window.OnSwitchSelected(2); // edge: no AUTH key in the file, the default key is used
    QCOMPARE(activeSwitch().mac(), kEdgeMac);
    QCOMPARE(activeSwitch().authKey(), defaultAuthKey());
    QCOMPARE(activeSwitch().layout().variant, 2);
    QCOMPARE(activeSwitch().layout().portCount, 26);

    settingsFile().writeString(Ini::Auth, "02:00:00:00:10:02", "0x0001"); // a wrong key: the read fails
    window.OnSwitchSelected(1);
    QCOMPARE(activeSwitch().mac(), kAccessMac);
    QCOMPARE(activeSwitch().authKey(), 1);
    QCOMPARE(activeSwitch().layout().variant, 2); // the previous switch's layout is kept
    QCOMPARE(activeSwitch().layout().portCount, 26);
}

void SwitchContextWireTest::refillFromAWorkerThread() {
    activeSwitch().setIdentity(kCoreMac, kDemoKey);
    CTabulaDlg window;
    DiscoveredSwitchCount = 3; // creating the Overview page resets it
    WorkerTask pass;
    QVERIFY(pass.start([&](const std::atomic<bool> &) { window.RefillSwitchSelector(); }));
    QVERIFY(!pass.start([](const std::atomic<bool> &) {})); // runs do not overlap
    pass.waitForFinished();
    QCOMPARE(window.switchSelector()->count(), 3);
    QCOMPARE(window.switchSelector()->currentIndex(), 0);
    QCOMPARE(activeSwitch().layout().portCount, 26);
}

void SwitchContextWireTest::saveToHardwareWaitsForTheController() {
    activeSwitch().setIdentity(kCoreMac, kDemoKey);
    MessageBoxRecorder boxes;
    QCOMPARE(runSaveToHardware(activeSwitchContext(), nullptr), SaveToHardwareResult::Saved);
    QCOMPARE(boxes.texts(), QStringList{"Save to hardware success"});
    QCOMPARE(boxes.shown()[0].caption, QString());
    QCOMPARE(boxes.shown()[0].icon, QMessageBox::NoIcon);
    QVERIFY(sim_->restartState(simMac(kCoreMac)).saved);
    QCOMPARE(sim_->readRegister(simMac(kCoreMac), 0x0006) & 4u, 0u);
}

void SwitchContextWireTest::saveToHardwareWithoutController() {
    activeSwitch().setIdentity(kAccessMac, kDemoKey);
    MessageBoxRecorder boxes;
    sim_->clearRequestLog();
    QCOMPARE(runSaveToHardware(activeSwitchContext(), nullptr), SaveToHardwareResult::NoController);
    QCOMPARE(boxes.texts(), QStringList{"8051 does'nt exist!!"});
    QCOMPARE(boxes.shown()[0].icon, QMessageBox::Warning);
    for (const kelvsim::RequestRecord &r : sim_->requestLog())
        QVERIFY2(!(r.reg == 0x0006 && r.result == kelvsim::result::Applied), "nothing is written");
}

void SwitchContextWireTest::saveToHardwareCancelledWhenTheControllerNeverAnswers() {
    activeSwitch().setIdentity(kEdgeMac, kDemoKey);
    sim_->setSetting(kelvsim::setting::SaveMs, kelvsim::setting::Never);
    MessageBoxRecorder boxes;
    cancelProgressWhenShown();
    QCOMPARE(runSaveToHardware(activeSwitchContext(), nullptr), SaveToHardwareResult::Cancelled);
    QCOMPARE(boxes.texts(), QStringList{"The switch did not confirm that it stored its configuration."});
    QCOMPARE(boxes.shown()[0].caption, QStringLiteral("warning"));
    QVERIFY(sim_->readRegister(simMac(kEdgeMac), 0x0006) & 4u); // still waiting on the switch
    sim_->pokeRegister(simMac(kEdgeMac), 0x0006, sim_->readRegister(simMac(kEdgeMac), 0x0006) & ~4u);
}

void SwitchContextWireTest::saveToHardwareFirstReadFails() {
    activeSwitch().setIdentity(*MacAddress::fromText("02:00:00:00:99:99"), kDemoKey);
    MessageBoxRecorder boxes;
    QCOMPARE(runSaveToHardware(activeSwitchContext(), nullptr), SaveToHardwareResult::FirstReadFailed);
    QCOMPARE(boxes.texts(), QStringList{"Save to hardware error"});
}

void SwitchContextWireTest::exitDialogHardwareWithoutControllerStillCloses() {
    activeSwitch().setIdentity(kAccessMac, kDemoKey);
    MessageBoxRecorder boxes;
    CTabulaDlg window;
    DiscoveredSwitchCount = 3; // creating the Overview page resets it
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    onNextModal(
        [](QWidget *d) {
            d->findChild<QRadioButton *>("saveToHardware")->click();
            d->findChild<QPushButton *>("yesButton")->click();
        },
        &window);
    QVERIFY(window.close());
    QCOMPARE(boxes.texts(), QStringList{"8051 does'nt exist!!"});
    QVERIFY(!QFile::exists(dir_->file("02_00_00_00_10_02.kcf")));
}

QTEST_MAIN(SwitchContextWireTest)
#include "tst_wire_SwitchContext.moc"
