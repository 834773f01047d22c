// The Device Features and Device Security pages offscreen, driven by object
// names, on fake switches: what they show, what their buttons write, when
// they read again, and their messages.
#include "core/switch/ActiveSwitch.h"
#include "core/program/ConfigFiles.h"
#include "core/switch/SwitchAccess.h"
#include "core/config/DeviceConfig.h"
#include "core/config/DeviceSecurity.h"
#include "core/base/ProgramState.h"
#include "core/files/Settings.h"
#include "pages/propConfig_DeviceConfig.h"
#include "widgets/RegisterErrorBox.h"
#include "widgets/WriteReport.h"
#include "pages/propSecurity_Device.h"
#include "support/FakeSwitch.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {
// The expected log lines spell these addresses out as text, so a changed address has to be changed
// there as well.
const MacAddress kSwitch = testMac(QStringLiteral("02:00:00:00:10:01"));
const MacAddress kOther = testMac(QStringLiteral("02:00:00:00:10:02"));
// The key the program starts with. The key tests read "still kKey" as "the change was not taken
// over", so a newly typed key must differ from it.
constexpr int kKey = 0x1234;

// Ends the run through qFatal when no child has that object name, so callers use the result
// without a check and a renamed widget is reported by name.
template <typename T>
T *child(QWidget &page, const char *name) {
    T *widget = page.findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// Takes the label the user sees, "port1" to "port24", "G1" or "G2", which is also the end of the
// box's object name. Unlike child(), it returns null for an unknown label.
QCheckBox *portBox(QWidget &page, const QString &label) {
    return page.findChild<QCheckBox *>(QStringLiteral("managementBox_") + label);
}

// Walks the 26 boxes in user port order, whatever the port map: index 23 gives "port24", 24 gives
// "G1" (24 - 23) and 25 gives "G2". Expected lists must keep that order.
QStringList tickedLabels(QWidget &page) {
    QStringList labels;
    for (int u = 0; u < 26; ++u) {
        const QString label = u < 24 ? QStringLiteral("port%1").arg(u + 1) : QStringLiteral("G%1").arg(u - 23);
        if (portBox(page, label)->isChecked())
            labels.append(label);
    }
    return labels;
}

// Two fake switches, the first active with kKey and a 24- or 26-port layout.
struct Network {
    // Members are destroyed in reverse order, so the state guard, declared first, goes last, after
    // the switches and the message recorder. Keep it at the top.
    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    MessageBoxRecorder boxes;
    FakeNetwork network{FakeNetwork::Use::ProgramLibrary};
    // A reference into `network`, which must therefore stay declared above it.
    FakeSwitch &sw = network.add(kSwitch);
    FakeSwitch &other = network.add(kOther);
    FakeClock clock; // the other sections' waits take no time

    // The count has to be above zero, because with no discovered switch the page buttons do
    // nothing. Identity and layout are set here, before a test builds its page.
    explicit Network(int portCount = 26, int variant = 0) {
        DiscoveredSwitchCount = 2;
        activeSwitch().setIdentity(kSwitch, kKey);
        activeSwitch().setPortLayout({variant, portCount});
    }
    // Empties the log as it reads it, so each comparison covers only the traffic since the
    // previous call. Tests also call it just to drop the reads made while a page loads.
    QStringList takeLog() {
        const QStringList log = network.log();
        network.clearLog();
        return log;
    }
};

// click() runs directly connected slots before it returns, so log and message boxes can be checked
// on the next line. On a disabled button it does nothing.
void click(QWidget &page, const char *name) { child<QPushButton>(page, name)->click(); }
} // namespace

// Qt Test runs the private slots in the order declared here, and a slot ending in _data supplies
// the rows for the one of the same name. Each test builds its own Network, so none relies on what
// an earlier one left behind.
class DevicePagesTest : public QObject {
    Q_OBJECT

private slots:
    void featuresShowTheSwitchAndUpdateIt();
    void featuresFailuresShowTheirText_data();
    void featuresFailuresShowTheirText();
    void pagesReadAgainOnlyForAnotherSwitch();
    void featuresRefreshAfterALoadIntoTheActiveSwitch();
    void securityShowsTicksThroughThePortMap();
    void securityWithoutKeyPermissionWritesOnlyTheMasks();
    void securityKeyChange_data();
    void securityKeyChange();
    void securityUnconfirmedKeySaysHowToReachTheSwitch_data();
    void securityUnconfirmedKeySaysHowToReachTheSwitch();
    void securityAsksBeforeLockingOut();
    void securityAsksBeforeRefusingTheWorkstationsPort_data();
    void securityAsksBeforeRefusingTheWorkstationsPort();
    void securityKeyThatCannotBeSentIsToldAndKeepsTheChoices();
};

void DevicePagesTest::featuresShowTheSwitchAndUpdateIt() {
    Network net;
    // Bit 0 of 0x0308 is the IGMP option, clear here while all its neighbours are set, so that an
    // update disturbing them would show. 0x3000005 has bits 0, 2, 24 and 25 set, which the report
    // turns into ports 1, 3, 25 and 26.
    net.sw.with(0x0308, 0xFFFE).with(0x0309, 0x3000005);
    CpropConfig_DeviceConfig page;
    page.show();
    QCOMPARE(net.takeLog(),
             QStringList({"read 0x0308 -> 0xFFFE @02:00:00:00:10:01", "read 0x0309 -> 0x3000005 @02:00:00:00:10:01"}));
    QVERIFY(child<QRadioButton>(page, "igmpDisable")->isChecked());
    auto *report = child<QLineEdit>(page, "routerPortReport");
    QCOMPARE(report->text(), QStringLiteral("1,3,25,26"));
    QVERIFY(!report->isEnabled());

    child<QRadioButton>(page, "igmpEnable")->setChecked(true);
    // Changed behind the page's back: the report can only become empty if the update is followed
    // by a fresh read.
    net.sw.setReg(0x0309, 0);
    click(page, "deviceFeaturesUpdate");
    // The update reads the register, changes bit 0 only (0xFFFE becomes 0xFFFF) and writes it
    // back; the refresh that follows reads both registers again.
    QCOMPARE(net.takeLog(),
             QStringList({"read 0x0308 -> 0xFFFE @02:00:00:00:10:01", "write 0x0308 = 0xFFFF @02:00:00:00:10:01",
                          "read 0x0308 -> 0xFFFF @02:00:00:00:10:01", "read 0x0309 -> 0x0000 @02:00:00:00:10:01"}));
    QCOMPARE(report->text(), QString());
    QVERIFY(net.boxes.shown().isEmpty());

    // Nothing at all while no switch is discovered.
    DiscoveredSwitchCount = 0;
    click(page, "deviceFeaturesUpdate");
    click(page, "deviceFeaturesRefresh");
    QCOMPARE(net.takeLog(), QStringList());
}

// Each row makes one register access fail and lists the complete traffic expected. The log ends
// with the failed line, which shows that the page stops there. The operation travels as an int and
// is cast back in the test.
void DevicePagesTest::featuresFailuresShowTheirText_data() {
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("reg");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("log"); // nothing after the failure
    const QString at = QStringLiteral(" @") + kSwitch.text();
    const QByteArray refresh("deviceFeaturesRefresh"), update("deviceFeaturesUpdate");
    const int read = int(RegisterOp::Read), write = int(RegisterOp::Write);
    QTest::newRow("refresh, control") << refresh << read << 0x0308 << "get register error"
                                      << QStringList{"read 0x0308 failed" + at};
    QTest::newRow("refresh, report keeps the field")
        << refresh << read << 0x0309 << "get register error"
        << QStringList{"read 0x0308 -> 0x0001" + at, "read 0x0309 failed" + at};
    QTest::newRow("update read") << update << read << 0x0308 << "get register error"
                                 << QStringList{"read 0x0308 failed" + at};
    // The page shows IGMP enabled from the initial 0x0001, so the value written equals the value
    // read; the row is about the missing refresh after the failure.
    QTest::newRow("update write: no refresh")
        << update << write << 0x0308 << "Set register error"
        << QStringList{"read 0x0308 -> 0x0001" + at, "write 0x0308 = 0x0001 failed" + at};
}

void DevicePagesTest::featuresFailuresShowTheirText() {
    QFETCH(QByteArray, button);
    QFETCH(int, op);
    QFETCH(int, reg);
    QFETCH(QString, text);
    QFETCH(QStringList, log);
    Network net;
    net.sw.with(0x0308, 0x1).with(0x0309, 0x1);
    CpropConfig_DeviceConfig page;
    page.show();
    // Makes a stale report tell itself apart from a new one: it read "1" when the page was shown
    // and would read "2" after a successful refresh. The last check expects "1" in every row.
    net.sw.setReg(0x0309, 0x2);
    net.takeLog();

    // Set only now, so that the page's first load succeeds and the fields hold known values.
    net.sw.failOn(RegisterOp(op), reg);
    click(page, button.constData());
    QCOMPARE(net.boxes.texts(), QStringList{text});
    QCOMPARE(net.boxes.shown()[0].caption, QStringLiteral("error"));
    QCOMPARE(net.boxes.shown()[0].icon, QMessageBox::Warning);
    QCOMPARE(net.takeLog(), log);
    QCOMPARE(child<QLineEdit>(page, "routerPortReport")->text(), QStringLiteral("1"));
}

void DevicePagesTest::pagesReadAgainOnlyForAnotherSwitch() {
    Network net;
    CpropConfig_DeviceConfig features;
    CpropSecurity_Device security;
    // One loop covers both pages. The casts give the braced list a single element type, which the
    // two different page classes would not.
    for (QWidget *page : {static_cast<QWidget *>(&features), static_cast<QWidget *>(&security)}) {
        page->show();
        QVERIFY(!net.takeLog().isEmpty());
        page->hide();
        page->show(); // same switch: nothing read
        QCOMPARE(net.takeLog(), QStringList());
        page->hide();
        activeSwitch().setIdentity(kOther, kKey);
        page->show(); // another switch: read again, from it
        const QStringList log = net.takeLog();
        QVERIFY(!log.isEmpty());
        // Every line must carry the other switch's address; a single read still sent to the first
        // one would fail here.
        for (const QString &line : log)
            QVERIFY2(line.endsWith(kOther.text()), qPrintable(line));
        // Puts the first switch back, so the second page also starts on it and then sees a change.
        activeSwitch().setIdentity(kSwitch, kKey);
    }
    QVERIFY(net.boxes.shown().isEmpty());
}

void DevicePagesTest::featuresRefreshAfterALoadIntoTheActiveSwitch() {
    Network net;
    CpropConfig_DeviceConfig page;
    page.show();
    QVERIFY(child<QRadioButton>(page, "igmpDisable")->isChecked());
    const QString path = net.dir.file("load.kcf");
    IniFile(path).writeString("Device Config", "IGMP", "0x1");

    ConfigFiles::loadInto(loadTargetIdentity(kOther), path, true); // another switch: the page stays as it was
    QCOMPARE(net.other.reg(0x0308), 1);
    QVERIFY(child<QRadioButton>(page, "igmpDisable")->isChecked());

    // No button is pressed: loading into the active switch is itself enough to make the shown page
    // read again.
    ConfigFiles::loadInto(loadTargetIdentity(kSwitch), path, true);
    QVERIFY(child<QRadioButton>(page, "igmpEnable")->isChecked());
    QVERIFY(net.boxes.shown().isEmpty());

    // The section's failures are told with the page's texts, through the
    // report the main window installs.
    installSectionErrorReport();
    // The load meets a failing write and the save a failing read, which gives the two texts in the
    // order compared below.
    net.sw.failOn(RegisterOp::Write, 0x0308);
    ConfigFiles::loadInto(loadTargetIdentity(kSwitch), path, false);
    net.sw.failOn(RegisterOp::Read, 0x0308);
    ConfigFiles::saveActiveSwitchConfig();
    // The reporter is program-wide, so it is taken out again before the test ends.
    setSectionErrorReporter(nullptr);
    QCOMPARE(net.boxes.texts(), QStringList({"Set register error", "get register error"}));
}

void DevicePagesTest::securityShowsTicksThroughThePortMap() {
    Network net(24, 1); // variant 1: user port 1 is chip port 1
    // A set bit refuses management on that chip port. 0x0201 holds chip ports 0 to 15 and 0x0202
    // those from 16 up. 0x0002 is chip port 1, user port 1 in this layout; 0x0001 in the high
    // register is chip port 16, user port 18. The other 22 ports are ticked.
    net.sw.with(0x0209, 0xABCD).with(0x0201, 0x0002).with(0x0202, 0x0001);
    CpropSecurity_Device page;
    page.show();
    QCOMPARE(net.takeLog(),
             QStringList({"read 0x0209 -> 0xABCD @02:00:00:00:10:01", "read 0x0201 -> 0x0002 @02:00:00:00:10:01",
                          "read 0x0202 -> 0x0001 @02:00:00:00:10:01"}));
    auto *key = child<QLineEdit>(page, "authKey");
    QCOMPARE(key->text(), QStringLiteral("0xabcd"));
    QVERIFY(!key->isEnabled()); // no [APPLICATION] auth
    QStringList expected;
    for (int port = 2; port <= 24; ++port)
        if (port != 18) // chip port 16 (high bit 0) is user port 18 under variant 1
            expected.append(QStringLiteral("port%1").arg(port));
    QCOMPARE(tickedLabels(page), expected);
    // The layout has 24 ports, so the two gigabit boxes cannot be used.
    QVERIFY(!portBox(page, "G1")->isEnabled());
    QVERIFY(!portBox(page, "G2")->isEnabled());

    click(page, "managementAll");
    QCOMPARE(tickedLabels(page).size(), 24);
    click(page, "managementNone");
    QCOMPARE(tickedLabels(page), QStringList());

    // Failed reads leave their controls alone and say nothing.
    net.sw.setReg(0x0201, 0);
    // Key and high mask fail while the low mask, now 0, is still read. Each register updates only
    // its own controls.
    net.sw.failOn(RegisterOp::Read, 0x0209);
    net.sw.failOn(RegisterOp::Read, 0x0202);
    click(page, "deviceSecurityRefresh");
    QCOMPARE(key->text(), QStringLiteral("0xabcd"));
    // All boxes were unticked before the refresh. The low mask ticks its 16 ports, and the 8 ports
    // of the failed high mask stay unticked.
    QCOMPARE(tickedLabels(page).size(), 16);
    QVERIFY(net.boxes.shown().isEmpty());
}

void DevicePagesTest::securityWithoutKeyPermissionWritesOnlyTheMasks() {
    Network net(24, 0);
    settingsFile().writeString(Ini::Application, Ini::AuthEditKey, "0");
    CpropSecurity_Device page;
    page.show();
    // setText works on a disabled field too, so the page holds a different key here although the
    // user could not have typed it.
    child<QLineEdit>(page, "authKey")->setText("0x9999");
    click(page, "managementAll");
    net.takeLog();
    click(page, "deviceSecurityUpdate");
    // Only the first two lines are compared, the mask writes. With every port ticked both masks
    // are 0, as a tick is a clear bit.
    QCOMPARE(net.takeLog().mid(0, 2),
             QStringList({"write 0x0201 = 0x0000 @02:00:00:00:10:01", "write 0x0202 = 0x0000 @02:00:00:00:10:01"}));
    QCOMPARE(activeSwitch().authKey(), kKey);
    QVERIFY(net.boxes.shown().isEmpty());
}

// keyAfter is the key the program uses afterwards, fieldAfter the text left in the field. A
// refused entry stays as typed, while an accepted or lost one is replaced by what the refresh
// reads.
void DevicePagesTest::securityKeyChange_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("switchTakesKeys");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("keyAfter");
    QTest::addColumn<QString>("fieldAfter");
    QTest::newRow("confirmed") << "0x4321" << true << QStringList() << 0x4321 << "0x4321";
    // 17185 is 0x4321 in decimal: the field takes both notations, and the refresh shows the
    // hexadecimal one.
    QTest::newRow("decimal") << "17185" << true << QStringList() << 0x4321 << "0x4321";
    QTest::newRow("capital 0X is hexadecimal") << "0X4321" << true << QStringList() << 0x4321 << "0x4321";
    QTest::newRow("write lost") << "0x4321" << false << QStringList{DeviceSecurityText::keyNotConfirmed()} << kKey
                                << "0x1234";
    // The whole entry is refused rather than cut to the leading 12.
    QTest::newRow("trailing letters") << "12g4" << true << QStringList{DeviceSecurityText::badKey()} << kKey << "12g4";
    QTest::newRow("no digits") << "key" << true << QStringList{DeviceSecurityText::badKey()} << kKey << "key";
    // 0x10000 is 65536, one more than 16 bits can hold.
    QTest::newRow("too big") << "0x10000" << true << QStringList{DeviceSecurityText::badKey()} << kKey << "0x10000";
}

void DevicePagesTest::securityKeyChange() {
    QFETCH(QString, typed);
    QFETCH(bool, switchTakesKeys);
    QFETCH(QStringList, messages);
    QFETCH(int, keyAfter);
    QFETCH(QString, fieldAfter);
    Network net(26, 0);
    net.sw.with(0x0209, kKey);
    net.sw.requireKey(kKey);
    // Plays the switch's side of a key change. When it takes the key, it requires the new one from
    // then on. Otherwise register and required key stay at kKey, so the read-back made with 0x4321
    // fails and the change counts as not confirmed. Writes to the masks pass through untouched.
    net.sw.afterWrite = [switchTakesKeys](FakeSwitch &self, int reg, int value) {
        if (reg != 0x0209)
            return;
        if (switchTakesKeys)
            self.requireKey(value);
        else
            self.setReg(reg, kKey); // the frame was lost
    };
    settingsFile().writeString(Ini::Application, Ini::AuthEditKey, "1");
    CpropSecurity_Device page;
    page.show();
    auto *key = child<QLineEdit>(page, "authKey");
    QVERIFY(key->isEnabled());
    QCOMPARE(key->maxLength(), 127);
    key->setText(typed);
    net.takeLog();

    click(page, "deviceSecurityUpdate");
    QCOMPARE(net.boxes.texts(), messages);
    // A bad key is found before anything is sent, so not even the masks go out. Otherwise there
    // are at least four accesses: two mask writes, the key write and its read-back.
    const bool refused = messages.contains(DeviceSecurityText::badKey());
    if (refused)
        QCOMPARE(net.takeLog(), QStringList()); // neither masks nor key
    else
        QVERIFY(net.takeLog().size() >= 4);
    QCOMPARE(activeSwitch().authKey(), keyAfter);
    // The key is stored under the switch's address only once confirmed, and in hexadecimal even if
    // typed as 17185. "<absent>" is the default returned when there is no entry.
    QCOMPARE(settingsFile().readString(Ini::Auth, kSwitch.text(), "<absent>"),
             keyAfter == kKey ? QStringLiteral("<absent>") : QStringLiteral("0x4321"));
    QCOMPARE(key->text(), fieldAfter); // the refresh read the key with the key in use
}

void DevicePagesTest::securityUnconfirmedKeySaysHowToReachTheSwitch_data() {
    QTest::addColumn<bool>("checksKeys");
    QTest::addColumn<int>("keyRegisterAfterWrite");
    QTest::addColumn<QString>("readBack");
    // This switch still requires the old key, and the read-back is made with the new one, so it
    // gets no answer. The next row's switch checks no key and answers, but with 0x1111 instead of
    // 0x4321.
    QTest::newRow("read-back fails") << true << kKey << "read 0x0209 failed @02:00:00:00:10:01";
    QTest::newRow("read-back gives another value") << false << 0x1111 << "read 0x0209 -> 0x1111 @02:00:00:00:10:01";
}

// The switch may hold the new key without having said so: the message tells
// which key to try and where to enter it; the program keeps the old one.
void DevicePagesTest::securityUnconfirmedKeySaysHowToReachTheSwitch() {
    QFETCH(bool, checksKeys);
    QFETCH(int, keyRegisterAfterWrite);
    QFETCH(QString, readBack);
    Network net(26, 0);
    net.sw.with(0x0209, kKey);
    if (checksKeys)
        net.sw.requireKey(kKey);
    // Replaces the value just written, before the page reads it back.
    net.sw.afterWrite = [keyRegisterAfterWrite](FakeSwitch &self, int reg, int) {
        if (reg == 0x0209)
            self.setReg(reg, keyRegisterAfterWrite);
    };
    settingsFile().writeString(Ini::Application, Ini::AuthEditKey, "1");
    CpropSecurity_Device page;
    page.show();
    child<QLineEdit>(page, "authKey")->setText("0x4321");
    net.takeLog();

    click(page, "deviceSecurityUpdate");
    // Skips the two mask writes, which come first, and looks at the key write and its read-back.
    QCOMPARE(net.takeLog().mid(2, 2), QStringList({"write 0x0209 = 0x4321 @02:00:00:00:10:01", readBack}));
    QCOMPARE(net.boxes.texts(), QStringList{DeviceSecurityText::keyNotConfirmed()});
    const MessageBoxRequest &box = net.boxes.shown()[0];
    QCOMPARE(box.caption, QStringLiteral("warning"));
    // The advice has to be usable as it stands, so the full text is compared, with the key, the
    // address and the settings file's path in the platform's own notation.
    QCOMPARE(box.informativeText,
             "The switch may have taken 0x4321 all the same and then answers only to it. If it no longer answers, "
             "enter 0x4321 as its Authentication Key in the switch database (Overview, \"Edit Switch database\", "
             "select 02:00:00:00:10:01, \"Edit\"), or write 02:00:00:00:10:01=0x4321 under [AUTH] in " +
                 QDir::toNativeSeparators(net.dir.file("kelv.ini")) +
                 "; then choose the switch again under \"Selected Switch Mac:\".");
    QCOMPARE(activeSwitch().authKey(), kKey);
    QCOMPARE(settingsFile().readString(Ini::Auth, kSwitch.text(), "<absent>"), QStringLiteral("<absent>"));
}

void DevicePagesTest::securityAsksBeforeLockingOut() {
    Network net(24, 0);
    CpropSecurity_Device page;
    page.show();
    click(page, "managementNone");
    net.takeLog();

    click(page, "deviceSecurityUpdate"); // the default answer cancels
    // The recorder gives the default button as the answer unless answerNext() has set another, so
    // this first question is answered No.
    QCOMPARE(net.boxes.texts(), QStringList{DeviceSecurityText::noManagementPort()});
    QCOMPARE(net.boxes.shown()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(net.boxes.shown()[0].defaultButton, QMessageBox::No);
    QCOMPARE(net.takeLog(), QStringList());

    net.boxes.answerNext(QMessageBox::Yes);
    click(page, "deviceSecurityUpdate");
    // All 24 ports refused: 16 bits in the low mask and 8 in the high one. The gigabit bits,
    // 0x0100 and up, stay clear because this layout has no such ports.
    QCOMPARE(net.takeLog().mid(0, 2),
             QStringList({"write 0x0201 = 0xFFFF @02:00:00:00:10:01", "write 0x0202 = 0x00FF @02:00:00:00:10:01"}));

    // One port left is no lock-out: no question.
    net.boxes.clear();
    // port24 is chip port 23, bit 7 of the high mask, so 0x00FF becomes 0x007F.
    portBox(page, "port24")->setChecked(true);
    click(page, "deviceSecurityUpdate");
    QVERIFY(net.boxes.shown().isEmpty());
    QCOMPARE(net.takeLog().mid(0, 2),
             QStringList({"write 0x0201 = 0xFFFF @02:00:00:00:10:01", "write 0x0202 = 0x007F @02:00:00:00:10:01"}));
}

void DevicePagesTest::securityAsksBeforeRefusingTheWorkstationsPort_data() {
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("linkChipPort");
    QTest::addColumn<QString>("box");   // the box of the port toward the workstation
    QTest::addColumn<QString>("masks"); // written when the user says Yes
    // Chip port 2 is user port 3, and its refusal bit is bit 2, 0x0004.
    QTest::newRow("identity map") << 0 << 2 << "port3"
                                  << "0x0004 0x0000";
    // The same chip port now belongs to user port 4. The mask does not change, since it follows
    // the chip port; only the name in the question does.
    QTest::newRow("neighbours swapped") << 1 << 2 << "port4"
                                        << "0x0004 0x0000";
    // Chip port 24 is bit 8 of the high mask, 0x0100.
    QTest::newRow("G1") << 0 << 24 << "G1"
                        << "0x0000 0x0100";
}

// Unticking the port through which this workstation reaches the switch is
// asked about; No writes nothing. Another port, a link to another device,
// or no known workstation asks nothing.
void DevicePagesTest::securityAsksBeforeRefusingTheWorkstationsPort() {
    QFETCH(int, variant);
    QFETCH(int, linkChipPort);
    QFETCH(QString, box);
    QFETCH(QString, masks);
    const MacAddress workstation = testMac(QStringLiteral("02:00:00:00:00:01"));
    Network net(26, variant);
    net.network.addLink(kSwitch, linkChipPort, workstation, 0);
    // The same workstation is also linked to the other switch. The page must pick the link that
    // belongs to the active switch and ignore this one.
    net.network.addLink(kOther, 7, workstation, 0);
    CpropSecurity_Device page;
    page.setWorkstationMac(workstation);
    page.show();
    // Starts with every port ticked, so that the masks written later hold the bit of `box` and no
    // other.
    click(page, "managementAll");
    // `masks` holds the low and the high value separated by a space; section() picks the first
    // here and the second further down.
    const QString written = QStringLiteral("write 0x0201 = %1 @02:00:00:00:10:01").arg(masks.section(' ', 0, 0));
    net.takeLog();

    portBox(page, QStringLiteral("port8"))->setChecked(false); // kOther's port toward us, not this switch's
    click(page, "deviceSecurityUpdate");
    QVERIFY(net.boxes.shown().isEmpty());
    // Ticked again, or its bit would also appear in the masks expected below.
    portBox(page, QStringLiteral("port8"))->setChecked(true);
    net.takeLog();

    portBox(page, box)->setChecked(false);
    click(page, "deviceSecurityUpdate"); // the default answer is No
    QCOMPARE(net.boxes.texts(), QStringList{DeviceSecurityText::workstationPortRefused(box)});
    // The wording is compared in full as well, since the check above takes its text from the same
    // function the page may use and would not notice a changed sentence.
    QCOMPARE(net.boxes.texts()[0], "This workstation reaches the switch through " + box +
                                       ": after this update the switch can no longer be managed from here. "
                                       "Write it anyway?");
    QCOMPARE(net.boxes.shown()[0].caption, QStringLiteral("warning"));
    QCOMPARE(net.boxes.shown()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(net.boxes.shown()[0].defaultButton, QMessageBox::No);
    QCOMPARE(net.takeLog(), QStringList());
    QVERIFY(!portBox(page, box)->isChecked()); // the choice stays on the page

    net.boxes.clear();
    net.boxes.answerNext(QMessageBox::Yes);
    click(page, "deviceSecurityUpdate");
    // Yes is final: no second question follows before the write.
    QCOMPARE(net.boxes.shown().size(), 1);
    const QStringList log = net.takeLog();
    QCOMPARE(log.mid(0, 2),
             QStringList({written, QStringLiteral("write 0x0202 = %1 @02:00:00:00:10:01").arg(masks.section(' ', 1))}));

    // No port left at all: the one question is the lock-out's.
    net.boxes.clear();
    // This unticks the workstation's port as well, so both questions would apply, yet only the
    // wider one is asked.
    click(page, "managementNone");
    click(page, "deviceSecurityUpdate");
    QCOMPARE(net.boxes.texts(), QStringList{DeviceSecurityText::noManagementPort()});

    // Without the workstation's address nothing tells which port leads here.
    CpropSecurity_Device unknown;
    unknown.show();
    click(unknown, "managementAll");
    portBox(unknown, box)->setChecked(false);
    net.boxes.clear();
    click(unknown, "deviceSecurityUpdate");
    QVERIFY(net.boxes.shown().isEmpty());
}

// A key write that cannot be sent is told with the page's text; the old
// key stays in use, the user's choices stay on the page as not written yet,
// and no line says they were written.
void DevicePagesTest::securityKeyThatCannotBeSentIsToldAndKeepsTheChoices() {
    // The exact traffic, in order: masks first, then the key. Nothing follows the failed write,
    // neither a read-back nor a refresh.
    const QStringList log{"write 0x0201 = 0x0000 @02:00:00:00:10:01", "write 0x0202 = 0x0000 @02:00:00:00:10:01",
                          "write 0x0209 = 0x4321 failed @02:00:00:00:10:01"};
    Network net(24, 0);
    // Both masks are 0, so all ports are ticked and no lock-out question gets in the way of the
    // update.
    net.sw.with(0x0209, kKey).with(0x0201, 0x0000).with(0x0202, 0x0000);
    net.sw.requireKey(kKey);
    settingsFile().writeString(Ini::Application, Ini::AuthEditKey, "1");
    QStringList lines;
    // Keeps the part of each report before the first " at ", so the comparison does not depend on
    // what follows it.
    setWriteReportSink([&](const WriteReport &report) { lines << writeReportText(report).section(" at ", 0, 0); });
    CpropSecurity_Device page;
    page.show();
    auto *key = child<QLineEdit>(page, "authKey");
    key->setText("0x4321");
    net.takeLog();

    net.sw.failOn(RegisterOp::Write, 0x0209);
    click(page, "deviceSecurityUpdate");
    // The sink holds a reference to the local `lines`, so it is removed before that goes out of
    // scope.
    setWriteReportSink(nullptr);
    QCOMPARE(net.takeLog(), log); // no refresh over the user's choices
    QCOMPARE(net.boxes.texts(), QStringList{"Set register error"});
    // One line for the whole update: although both masks were written, the failed key makes the
    // report say failed.
    QCOMPARE(lines, QStringList{"Writing Device security to 02:00:00:00:10:01 failed"});
    // Differs from a key write that is sent but not confirmed: there the refresh puts the old key
    // back in the field, here the typed one remains for another try.
    QCOMPARE(key->text(), QStringLiteral("0x4321"));
    QVERIFY(page.hasUnappliedChanges());
    QCOMPARE(activeSwitch().authKey(), kKey);
    QCOMPARE(settingsFile().readString(Ini::Auth, kSwitch.text(), "<absent>"), QStringLiteral("<absent>"));
}

// Supplies main() with the application object the widgets need. The test class is declared in this
// source file, so its moc code has to be included below, after the class.
QTEST_MAIN(DevicePagesTest)
#include "tst_DevicePages.moc"
