// The Option menu's dialogs and the exit dialog.
#include "dialogs/EXITHNTDLG.h"
#include "dialogs/IntervalDialog.h"
#include "core/base/ProgramState.h"
#include "core/switch/SwitchLibrary.h"
#include "dialogs/ResetEventDlg.h"
#include "dialogs/SetCounterIR.h"
#include "dialogs/SetHelloInterval.h"
#include "core/files/Settings.h"
#include "support/FakeSwitch.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

class OptionDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void leadingDigits_data();
    void leadingDigits();
    void helloInterval_data();
    void helloInterval();
    void counterInterval_data();
    void counterInterval();
    void refusedValueCanBeAcceptedOnSecondOk();
    void editAcceptsDigitsOnly();
    void resetEventDialogStoresModeOnly();
    void resetEventCancelWritesNothing();
    void exitDialogAnswers_data();
    void exitDialogAnswers();
};

void OptionDialogsTest::leadingDigits_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "42" << 42;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("leading zero") << "007" << 7;
    QTest::newRow("huge saturates") << "99999999999999" << INT_MAX;
}

void OptionDialogsTest::leadingDigits() {
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(leadingDecimal(text), value);
}

// Columns shared by both interval dialogs.
static void intervalColumns() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("editAfter");
}

void OptionDialogsTest::helloInterval_data() {
    intervalColumns();
    QTest::newRow("below minimum") << "1" << false << "2";
    QTest::newRow("empty") << "" << false << "2";
    QTest::newRow("minimum") << "2" << true << "2";
    QTest::newRow("leading zero kept as typed") << "030" << true << "030";
}

void OptionDialogsTest::helloInterval() {
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, editAfter);
    ScopedWorkingDirectory dir;
    MessageBoxRecorder boxes;
    FakeNetwork network{FakeNetwork::Use::ProgramLibrary};
    network.setHelloInterval(37);
    network.clearLog();

    CSetHelloInterval dialog(switchLibrary());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Set Hello Polling Interval"));
    QCOMPARE(dialog.edit()->text(), QStringLiteral("37")); // the library's, not the settings file's
    dialog.edit()->setText(typed);
    dialog.accept();

    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(dialog.edit()->text(), editAfter);
    if (accepted) {
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(network.libraryCalls(), QStringList{QStringLiteral("hello interval %1").arg(leadingDecimal(typed))});
        QCOMPARE(settingsFile().readString(Ini::Interval, Ini::HelloKey, "-"), typed);
    } else {
        QCOMPARE(boxes.texts(), QStringList{"The hello interval must bigger than 2"});
        QCOMPARE(boxes.shown()[0].caption, QStringLiteral("warning"));
        QCOMPARE(boxes.shown()[0].icon, QMessageBox::Warning);
        QCOMPARE(network.libraryCalls(), QStringList{}); // the library keeps its interval
        QCOMPARE(network.helloInterval(), 37);
        QVERIFY(!settingsFile().exists());
    }
}

void OptionDialogsTest::counterInterval_data() {
    intervalColumns();
    QTest::newRow("below minimum") << "5" << false << "6";
    QTest::newRow("minimum") << "6" << true << "6";
    QTest::newRow("large") << "3600" << true << "3600";
}

void OptionDialogsTest::counterInterval() {
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, editAfter);
    ScopedWorkingDirectory dir;
    MessageBoxRecorder boxes;
    CounterPollingInterval = 20;

    CSetCounterIR dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Set CounterPolling Interval"));
    QCOMPARE(dialog.edit()->text(), QStringLiteral("20"));
    dialog.edit()->setText(typed);
    dialog.accept();

    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(dialog.edit()->text(), editAfter);
    if (accepted) {
        QCOMPARE(CounterPollingInterval.load(), typed.toInt());
        QCOMPARE(settingsFile().readString(Ini::Interval, Ini::CounterKey, "-"), typed);
    } else {
        QCOMPARE(boxes.texts(), QStringList{"The counter polling interval must bigger than 6"});
        QCOMPARE(CounterPollingInterval.load(), 20);
    }
    CounterPollingInterval = 20;
}

void OptionDialogsTest::refusedValueCanBeAcceptedOnSecondOk() {
    ScopedWorkingDirectory dir;
    MessageBoxRecorder boxes;
    FakeNetwork network{FakeNetwork::Use::ProgramLibrary};
    CSetHelloInterval dialog(switchLibrary());
    dialog.edit()->setText("1");
    bool openAfterRefusal = false;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.accept(); // refused: the edit box now holds the minimum
        openAfterRefusal = dialog.isVisible();
        dialog.accept();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(openAfterRefusal);
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(settingsFile().readInt(Ini::Interval, Ini::HelloKey, 0), 2);
    QCOMPARE(network.helloInterval(), 2);
}

void OptionDialogsTest::editAcceptsDigitsOnly() {
    CSetCounterIR dialog;
    dialog.edit()->clear();
    QTest::keyClicks(dialog.edit(), "1a2-3 ");
    QCOMPARE(dialog.edit()->text(), QStringLiteral("123"));
}

void OptionDialogsTest::resetEventDialogStoresModeOnly() {
    ScopedWorkingDirectory dir;
    settingsFile().writeString(Ini::System, Ini::ResetEventKey, "2");
    ResetEventMode = 0;
    CResetEventDlg dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Reset-Event control"));
    QVERIFY(dialog.findChild<QRadioButton *>("resetLoad")->isChecked());
    dialog.findChild<QRadioButton *>("resetIgnore")->click();
    dialog.accept();
    QCOMPARE(settingsFile().readString(Ini::System, Ini::ResetEventKey, "-"), QStringLiteral("1"));
    QCOMPARE(ResetEventMode.load(), 0); // takes effect at the next start

    settingsFile().writeString(Ini::System, Ini::ResetEventKey, "7");
    CResetEventDlg unknown;
    QVERIFY(unknown.findChild<QRadioButton *>("resetPrompt")->isChecked());
}

void OptionDialogsTest::resetEventCancelWritesNothing() {
    ScopedWorkingDirectory dir;
    CResetEventDlg dialog;
    dialog.findChild<QRadioButton *>("resetLoad")->click();
    dialog.reject();
    QVERIFY(!settingsFile().exists());
}

void OptionDialogsTest::exitDialogAnswers_data() {
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("button"); // empty: Esc
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("saved");
    QTest::newRow("yes, file") << ""
                               << "yesButton" << int(QDialog::Accepted) << "file";
    QTest::newRow("yes, hardware") << "saveToHardware"
                                   << "yesButton" << int(QDialog::Accepted) << "hardware";
    QTest::newRow("no") << "saveToHardware"
                        << "noButton" << int(QDialog::Accepted) << "";
    QTest::newRow("cancel") << ""
                            << "cancelButton" << int(QDialog::Rejected) << "";
    QTest::newRow("escape") << ""
                            << "" << int(QDialog::Rejected) << "";
}

void OptionDialogsTest::exitDialogAnswers() {
    QFETCH(QString, radio);
    QFETCH(QString, button);
    QFETCH(int, result);
    QFETCH(QString, saved);
    QString done;
    CExitHntDlg dialog({[&] { done += "file"; }, [&] { done += "hardware"; }});
    QCOMPARE(dialog.windowTitle(), QStringLiteral("HNT"));
    QCOMPARE(dialog.choice(), CExitHntDlg::SaveToFile);
    onNextModal([&](QWidget *d) {
        if (!radio.isEmpty())
            d->findChild<QRadioButton *>(radio)->click();
        if (button.isEmpty())
            QTest::keyClick(d, Qt::Key_Escape);
        else
            d->findChild<QPushButton *>(button)->click();
    });
    QCOMPARE(dialog.exec(), result);
    QCOMPARE(done, saved);
}

QTEST_MAIN(OptionDialogsTest)
#include "tst_OptionDialogs.moc"
