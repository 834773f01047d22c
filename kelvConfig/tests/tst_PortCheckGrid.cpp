// The port check-box grid: its boxes' labels and names, "All" and "None",
// G1 and G2 following the port count, and the ticks as a port set.
#include "widgets/PortCheckGrid.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

namespace {

PortSet portSetOf(const QList<int> &ports) {
    PortSet set;
    for (int u : ports)
        set.set(u);
    return set;
}

QList<int> listOf(const PortSet &ports) {
    QList<int> list;
    for (int u = 0; u < PortSet::MaxPorts; ++u)
        if (ports.contains(u))
            list.append(u);
    return list;
}

PortCheckGrid::Options options(PortCheckGrid::BoxNames names, PortCheckGrid::AllTicks allTicks) {
    PortCheckGrid::Options options;
    options.title = QStringLiteral("Force Set High-Priority Port:");
    options.boxNamePrefix = QStringLiteral("box_");
    options.boxNames = names;
    options.allButtonName = QStringLiteral("allButton");
    options.noneButtonName = QStringLiteral("noneButton");
    options.allTicks = allTicks;
    return options;
}

} // namespace

class PortCheckGridTest : public QObject {
    Q_OBJECT

private slots:
    void boxNames_data();
    void boxNames();
    void buttonsOnlyWhenNamed();
    void allAndNone_data();
    void allAndNone();
    void gigabitBoxesFollowThePortCount();
    void ticksAreAPortSet();
};

void PortCheckGridTest::boxNames_data() {
    QTest::addColumn<bool>("byIndex");
    QTest::addColumn<int>("userPort");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("label");
    QTest::newRow("port1 by label") << false << 0 << "box_port1"
                                    << "port1";
    QTest::newRow("port24 by label") << false << 23 << "box_port24"
                                     << "port24";
    QTest::newRow("G1 by label") << false << 24 << "box_G1"
                                 << "G1";
    QTest::newRow("G2 by label") << false << 25 << "box_G2"
                                 << "G2";
    QTest::newRow("port1 by index") << true << 0 << "box_0"
                                    << "port1";
    QTest::newRow("port10 by index") << true << 9 << "box_9"
                                     << "port10";
    QTest::newRow("G2 by index") << true << 25 << "box_25"
                                 << "G2";
}

void PortCheckGridTest::boxNames() {
    QFETCH(bool, byIndex);
    QFETCH(int, userPort);
    QFETCH(QString, objectName);
    QFETCH(QString, label);
    PortCheckGrid grid(options(byIndex ? PortCheckGrid::BoxNames::ByIndex : PortCheckGrid::BoxNames::ByLabel,
                               PortCheckGrid::AllTicks::SwitchPorts));
    QCOMPARE(grid.title(), QStringLiteral("Force Set High-Priority Port:"));
    auto *box = grid.findChild<QCheckBox *>(objectName);
    QVERIFY(box);
    QCOMPARE(box, grid.box(userPort));
    QCOMPARE(box->text(), label);
    QCOMPARE(box->accessibleName(), QStringLiteral("Force Set High-Priority Port: ") + label);
    QCOMPARE(grid.findChildren<QCheckBox *>().size(), 26);

    auto *all = grid.findChild<QPushButton *>(QStringLiteral("allButton"));
    auto *none = grid.findChild<QPushButton *>(QStringLiteral("noneButton"));
    QVERIFY(all && none);
    QCOMPARE(all->text(), QStringLiteral("All"));
    QCOMPARE(none->text(), QStringLiteral("None"));
    QCOMPARE(all->accessibleName(), QStringLiteral("Force Set High-Priority Port: All"));
    QCOMPARE(none->accessibleName(), QStringLiteral("Force Set High-Priority Port: None"));
    QVERIFY(!all->autoDefault() && !none->autoDefault());
}

void PortCheckGridTest::buttonsOnlyWhenNamed() {
    PortCheckGrid::Options bare = options(PortCheckGrid::BoxNames::ByLabel, PortCheckGrid::AllTicks::SwitchPorts);
    bare.allButtonName.clear();
    bare.noneButtonName.clear();
    PortCheckGrid grid(bare);
    QVERIFY(grid.findChildren<QPushButton *>().isEmpty());
    QVERIFY(!grid.allButton() && !grid.noneButton());
}

void PortCheckGridTest::allAndNone_data() {
    QTest::addColumn<bool>("everyBox");
    QTest::addColumn<int>("portCount");
    QTest::addColumn<QList<int>>("afterAll");
    QTest::addColumn<QList<int>>("afterNone");
    QList<int> every;
    for (int u = 0; u < 26; ++u)
        every.append(u);
    QList<int> fast = every.mid(0, 24);
    QTest::newRow("switch ports of 26") << false << 26 << every << QList<int>{};
    // G1 was ticked for an earlier switch: not a port of this one, left alone.
    QTest::newRow("switch ports of 24") << false << 24 << fast + QList<int>{24} << QList<int>{24};
    QTest::newRow("every box of 24") << true << 24 << every << QList<int>{};
}

void PortCheckGridTest::allAndNone() {
    QFETCH(bool, everyBox);
    QFETCH(int, portCount);
    QFETCH(QList<int>, afterAll);
    QFETCH(QList<int>, afterNone);
    PortCheckGrid grid(options(PortCheckGrid::BoxNames::ByLabel,
                               everyBox ? PortCheckGrid::AllTicks::EveryBox : PortCheckGrid::AllTicks::SwitchPorts));
    grid.setPorts(PortSet{3, 24});
    grid.setPortCount(portCount);
    grid.findChild<QPushButton *>(QStringLiteral("allButton"))->click();
    QCOMPARE(listOf(grid.ports()), afterAll);
    grid.findChild<QPushButton *>(QStringLiteral("noneButton"))->click();
    QCOMPARE(listOf(grid.ports()), afterNone);
}

void PortCheckGridTest::gigabitBoxesFollowThePortCount() {
    PortCheckGrid grid(options(PortCheckGrid::BoxNames::ByLabel, PortCheckGrid::AllTicks::SwitchPorts));
    for (int portCount : {24, 26, 24}) {
        grid.setPortCount(portCount);
        QCOMPARE(grid.portCount(), portCount);
        QVERIFY(grid.box(23)->isEnabled());
        QCOMPARE(grid.box(24)->isEnabled(), portCount == 26);
        QCOMPARE(grid.box(25)->isEnabled(), portCount == 26);
    }
}

void PortCheckGridTest::ticksAreAPortSet() {
    PortCheckGrid grid(options(PortCheckGrid::BoxNames::ByIndex, PortCheckGrid::AllTicks::SwitchPorts));
    QVERIFY(grid.ports().isEmpty());
    grid.setPorts(portSetOf({0, 12, 25}));
    for (int u = 0; u < 26; ++u)
        QCOMPARE(grid.box(u)->isChecked(), u == 0 || u == 12 || u == 25);

    // What the user ticks is in the set; disabled boxes keep their ticks.
    grid.box(3)->click();
    grid.box(12)->click();
    grid.setPortCount(24);
    QCOMPARE(listOf(grid.ports()), (QList<int>{0, 3, 25}));

    grid.setPorts(PortSet{});
    QVERIFY(grid.ports().isEmpty());
}

QTEST_MAIN(PortCheckGridTest)
#include "tst_PortCheckGrid.moc"
