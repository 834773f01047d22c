// The MIB Counter page offscreen on a fake switch: the buttons in each
// polling state, the third-counter header menu, the counter-control writes
// and their failure texts, a view change that polls on, the first reading
// right after Start, the units in the headers, a run that stops when the
// active switch changes, the plot and the CSV export.
#include "core/switch/ActiveSwitch.h"
#include "core/status/PortCounterTable.h"
#include "core/base/ProgramState.h"
#include "pages/propStatus_PortCounter.h"
#include "support/FakeSwitch.h"
#include "support/MessageBoxRecorder.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"
#include "support/WaitUntil.h"
#include "widgets/FileDialog.h"
#include "widgets/TrafficPlot.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>

#include <memory>
#include <thread>

namespace {

// Each test builds a PageBench, which sets up the program state, a fake switch and a fake clock
// before it makes the page. The test then clicks buttons by object name and judges the result from
// the list, the register log and the recorded message boxes. A polling run goes on beside the
// test, so tests wait for a cell, a log entry or a wait to appear instead of counting passes.
// Control registers start at 0x0700, one for two ports, and receive counters at 0x070D, one for
// each port. Final values are compared after Stop and the end of the run.
const ::MacAddress kMac = testMac(QStringLiteral("02:00:00:00:10:01"));
const ::MacAddress kOther = testMac(QStringLiteral("02:00:00:00:10:02"));

// The page on a fake switch whose receive counters grow by 1000 bytes at
// every wait of the clock.
struct PageBench {
    // Members are destroyed in reverse order, so the guard, declared first, goes last, after the
    // page, the clock and the network.
    ProgramStateGuard guard;
    FakeNetwork network{FakeNetwork::Use::ProgramLibrary};
    // A reference into the network, which must therefore be declared before it and outlive it.
    FakeSwitch &sw = network.add(kMac);
    FakeClock clock;
    MessageBoxRecorder boxes;
    std::unique_ptr<CpropStatus_PortCounter> page;

    // Ports are numbered from 0 in registers and rows, so row 2 is the port labelled 3. The 26
    // ports need 13 control registers, 0x0700 to 0x070C, and their receive counters lie at 0x070D
    // to 0x0726.
    explicit PageBench(int ports = 26) {
        for (int k = 0; k < 13; ++k)
            sw.setReg(0x0700 + k, 0x410); // bytes, bytes, drops
        // The growth hangs on the waits, not on real time: a run that has waited twice since its
        // baseline reading has a sum of 2000. The transmit and third counters are not touched and
        // stay at zero. The lambda holds this bench's address, so the bench must stay where it was
        // built.
        clock.onWait = [this](Clock::Duration) {
            for (int c = 0; c < 26; ++c)
                sw.setReg(0x070D + c, sw.reg(0x070D + c) + 1000);
            std::this_thread::sleep_for(std::chrono::milliseconds(2)); // no busy loop
        };
        // The identity, the port layout and the switch count must stand before the page is made,
        // because its list is built from them. With a count of 0 the mode buttons would write no
        // register.
        activeSwitch().setIdentity(kMac, LibraryDefaultAuthKey);
        activeSwitch().setPortLayout({0, ports});
        DiscoveredSwitchCount = 1;
        page = std::make_unique<CpropStatus_PortCounter>();
        page->resize(900, 700);
        page->show();
    }
    // The page goes first, while the clock and the network that a run may still be using exist.
    ~PageBench() { page.reset(); }

    // Finds a button by its object name. A wrong name trips the assertion in a debug build, so
    // renaming a button in the page means renaming it here too.
    QPushButton *button(const char *name) const {
        auto *b = page->findChild<QPushButton *>(QString::fromLatin1(name));
        Q_ASSERT(b);
        return b;
    }
    QTreeWidget *list() const { return page->findChild<QTreeWidget *>(QStringLiteral("mibCounterList")); }
    QString cell(int row, int column) const { return list()->topLevelItem(row)->text(column); }
    // The header text of the third counter, with its unit in brackets when all ports share that
    // unit.
    QString title() const { return list()->headerItem()->text(ThirdCounterColumn); }
    QStringList headers() const {
        QStringList texts;
        for (int column = 0; column < MibCounterColumnCount; ++column)
            texts << list()->headerItem()->text(column);
        return texts;
    }
    // The waits of the polling runs, in seconds.
    QList<qint64> pollingWaits() const {
        QList<qint64> seconds;
        for (const FakeClock::Wait &wait : clock.waits())
            if (wait.what == QLatin1String("MIB counter polling"))
                seconds << wait.duration.count() / 1000;
        return seconds;
    }
    // The order is Start, Stop, Clear Counter; the expected lists in the tests rely on it.
    QList<bool> enabled() const {
        return {button("mibStart")->isEnabled(), button("mibStop")->isEnabled(),
                button("mibClearCounter")->isEnabled()};
    }
    // The click lands ten pixels inside the section, because the edge of a header section is the
    // handle for resizing it. The position is taken from the viewport, so it holds for a scrolled
    // list too.
    void clickHeader(int section) const {
        QHeaderView *header = list()->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
    }
    // Stop only asks a run to end, so this waits until it has. Call it before comparing sums or
    // logs, which a pass still under way could change, and check its result, since the wait can
    // fail.
    bool stopped() const {
        return waitUntil([this] { return !page->isPollingRunning(); });
    }
};

} // namespace

// Qt Test runs each private slot as a test and takes a slot of the same name ending in _data as
// its table of rows. A renamed test must therefore keep its table's name in step.
class PortCounterPageTest : public QObject {
    Q_OBJECT

private slots:
    void listHasARowPerPortWithItsUnits_data();
    void listHasARowPerPortWithItsUnits();
    void buttonsFollowThePollingState();
    void pollingShowsSumsAndThePlotFollowsTheSelectedPort();
    void countModesWriteTheControlRegistersAndRebuild();
    void counterControlFailuresShowTheirTexts_data();
    void counterControlFailuresShowTheirTexts();
    void headerMenuOpensOnlyOnTheThirdCountersHeader();
    void thirdCounterMenuChangesTitleAndKinds();
    void aRunStopsWhenTheActiveSwitchChanges();
    void sumsSurviveF5();
    void exportWritesTheListAsCsv();
    void pollingStateLineFollowsTheRun();
    void thirdCounterMenuOpensByRightClickAndKeyboard();
    void theBaselineReadingIsNoPointOfThePlot();
    void axisStepsAreRoundWithTheirUnitPrefix_data();
    void axisStepsAreRoundWithTheirUnitPrefix();
    void exportFileNameNamesTheSwitchAndTheTime();
    void nothingTouchesASwitchWhileNoneIsDiscovered();
    void aViewChangeWhilePollingStartsPollingAgain_data();
    void aViewChangeWhilePollingStartsPollingAgain();
    void aFailedViewChangeLeavesPollingStopped();
    void startReadsAtOnceThenEveryInterval();
    void theUnitsStandInTheHeaders();
};

void PortCounterPageTest::listHasARowPerPortWithItsUnits_data() {
    QTest::addColumn<int>("ports");
    QTest::addColumn<QString>("lastLabel");
    QTest::newRow("24 ports") << 24 << "24";
    QTest::newRow("26 ports") << 26 << "G2";
}

void PortCounterPageTest::listHasARowPerPortWithItsUnits() {
    QFETCH(int, ports);
    QFETCH(QString, lastLabel);
    PageBench bench(ports);
    QCOMPARE(bench.list()->topLevelItemCount(), ports);
    QCOMPARE(bench.cell(ports - 1, CounterPortColumn), lastLabel);
    QCOMPARE(bench.cell(0, RxUnitColumn), "bytes");
    // The third counter counts packets even in the byte view, so its unit differs from that of the
    // receive column.
    QCOMPARE(bench.cell(0, ThirdUnitColumn), "packets");
    // Every port counts in one unit: it stands in the headers, and each
    // counter column takes the width of its unit column.
    QCOMPARE(bench.headers(), QStringList({"Port", "Rx Counter (bytes)", "Rx unit", "Tx Counter (bytes)", "Tx unit",
                                           "Drop Count (packets)", "unit(packets)"}));
    // Zero stands for a hidden column. The receive column shows how the width is made up: 80 of
    // its own and 80 from its hidden unit column give 160.
    const QList<int> widths{80, 160, 0, 160, 0, 280, 0};
    for (int column = 0; column < MibCounterColumnCount; ++column) {
        QCOMPARE(bench.list()->isColumnHidden(column), widths[column] == 0);
        if (widths[column])
            QCOMPARE(bench.list()->columnWidth(column), widths[column]);
    }
    QVERIFY(bench.list()->topLevelItem(0)->textAlignment(RxCounterColumn) & Qt::AlignRight);
    // Showing the page again for the same switch keeps the list.
    bench.network.clearLog();
    bench.page->activateAgain();
    // An empty log proves that the control registers were not read again, which a rebuild of the
    // list would do.
    QVERIFY(bench.network.log().isEmpty());
}

void PortCounterPageTest::buttonsFollowThePollingState() {
    PageBench bench;
    // The extra brackets keep the commas inside the braces from splitting the macro's arguments.
    QCOMPARE(bench.enabled(), (QList<bool>{true, true, true}));

    bench.button("mibStart")->click();
    QCOMPARE(bench.enabled(), (QList<bool>{false, true, true}));
    QVERIFY(bench.page->isPollingRunning());

    bench.button("mibStop")->click();
    // The buttons change with the click itself, so they are compared before the wait for the run's
    // end.
    QCOMPARE(bench.enabled(), (QList<bool>{true, true, true}));
    QVERIFY(bench.stopped());

    bench.button("mibClearCounter")->click(); // starts a run of its own
    QCOMPARE(bench.enabled(), (QList<bool>{false, true, true}));
    QVERIFY(bench.page->isPollingRunning());

    bench.button("mibPacketCount")->click(); // polling goes on in the new view
    QCOMPARE(bench.enabled(), (QList<bool>{false, true, true}));
    QVERIFY(bench.page->isPollingRunning());

    bench.button("mibStop")->click();
    QVERIFY(bench.stopped());
    bench.button("mibByteCount")->click(); // from idle, ends idle
    QCOMPARE(bench.enabled(), (QList<bool>{true, true, true}));
    QVERIFY(bench.stopped());
    QVERIFY(bench.boxes.shown().isEmpty());
}

void PortCounterPageTest::pollingShowsSumsAndThePlotFollowsTheSelectedPort() {
    PageBench bench;
    // The port is selected before Start, so the plot gathers its points from the first pass on.
    bench.page->counterList()->setCurrentItem(bench.list()->topLevelItem(2));
    bench.button("mibStart")->click();
    // Reaching 2000 takes three passes: the first is the baseline with sum 0, and each of the next
    // two adds 1000. The two passes that add something also give the plot its two points.
    QVERIFY(waitUntil([&] { return bench.cell(2, RxCounterColumn).toLongLong() >= 2000; }));
    bench.button("mibStop")->click();
    QVERIFY(bench.stopped());
    // Only the receive registers grow on the fake switch, so a transmit sum other than 0 would
    // mean that the columns or registers were mixed up.
    QCOMPARE(bench.cell(2, TxCounterColumn), "0");
    QVERIFY(bench.page->trafficPlot()->rxSeries()->count() >= 2);
    QCOMPARE(bench.page->trafficPlot()->chart()->title(), "Port 3");

    // Clearing starts a run of its own, whose first reading is a new baseline. That is why the
    // cell shows 0 although the register keeps its high value, and why a Stop must follow.
    bench.button("mibClearCounter")->click();
    QCOMPARE(bench.cell(2, RxCounterColumn), "0");
    bench.button("mibStop")->click();
    QVERIFY(bench.stopped());
}

void PortCounterPageTest::countModesWriteTheControlRegistersAndRebuild() {
    struct Case {
        const char *button;
        int value;
        QString unit;
        QStringList waits;
    };
    // In a control register each counter has a field of two bits. 0x555 puts 1 in all six fields,
    // which is packets, packets, drops for both ports. 0x410 has 1 only in the two third-counter
    // fields and 0, bytes, in the others. Utilization is worked out from bytes, so it writes the
    // same value as the byte view.
    for (const Case &c :
         {Case{"mibPacketCount", 0x555, "packets", {"wait 1000 ms"}},
          Case{"mibByteCount", 0x410, "bytes", {"wait 1000 ms"}}, Case{"mibUtilization", 0x410, "%", {}}}) {
        PageBench bench(24);
        FakeNetwork &network = bench.network;
        // Made after the bench, this clock takes the waits over from the bench's own, so that they
        // appear in the log in order with the register accesses.
        FakeClock logged(&network); // notes the waits in the log
        network.clearLog();
        bench.button(c.button)->click();
        const QStringList log = network.log();
        QStringList expected;
        // All 12 writes come before the first read, so the rebuilt list shows the new kinds.
        for (int k = 0; k < 12; ++k)
            expected << QString::asprintf("write 0x%04X = 0x%04X", 0x0700 + k, c.value);
        // The rebuild reads once for each port, not for each register: ports 0 and 1 both read
        // 0x0700, and ports 22 and 23 both read 0x070B. That makes 24 reads of 12 registers.
        for (int u = 0; u < 24; ++u)
            expected << QString::asprintf("read 0x%04X -> 0x%04X", 0x0700 + u / 2, c.value);
        expected << c.waits;
        QCOMPARE(log, expected);
        QCOMPARE(bench.cell(5, TxUnitColumn), c.unit);
        QCOMPARE(bench.enabled(), (QList<bool>{true, true, true}));
    }
}

void PortCounterPageTest::counterControlFailuresShowTheirTexts_data() {
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("reg");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("rows");
    // A failed write ends the change before the rebuild, so the old list of 26 rows stays. The
    // text gives the address bytes in hexadecimal without leading zeros.
    QTest::newRow("write") << int(RegisterOp::Write) << 0x0703 << "MAC:2:0:0:0:10:1 address=0x703 value=0x555"
                           << "set register error" << 26;
    // Register 0x0702 belongs to ports 4 and 5, so the rebuild has added the rows of ports 0 to 3
    // when the read fails, and 4 rows remain.
    QTest::newRow("rebuild read") << int(RegisterOp::Read) << 0x0702 << "get register error"
                                  << "error" << 4;
}

void PortCounterPageTest::counterControlFailuresShowTheirTexts() {
    QFETCH(int, op);
    QFETCH(int, reg);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QFETCH(int, rows);
    PageBench bench;
    bench.network.clearLog();
    bench.sw.failOn(RegisterOp(op), reg);
    bench.button("mibPacketCount")->click();
    QCOMPARE(bench.boxes.shown().size(), 1);
    QCOMPARE(bench.boxes.shown()[0].text, text);
    QCOMPARE(bench.boxes.shown()[0].caption, caption);
    QCOMPARE(bench.boxes.shown()[0].icon, QMessageBox::Warning);
    QCOMPARE(bench.list()->topLevelItemCount(), rows);
    // Registers after a failed write are not written; the buttons come back.
    QCOMPARE(bench.network.log().filter(QStringLiteral("write")).size(), op == int(RegisterOp::Write) ? 4 : 13);
    QCOMPARE(bench.enabled(), (QList<bool>{true, true, true}));
}

void PortCounterPageTest::headerMenuOpensOnlyOnTheThirdCountersHeader() {
    PageBench bench;
    QMenu *menu = bench.page->thirdCounterMenu();
    // The headers that must not open the menu come first, since a menu left open would spoil the
    // check of the next one.
    for (int section : {0, 1, 3}) { // the unit columns are hidden: every port counts in one unit
        bench.clickHeader(section);
        QVERIFY2(!menu->isVisible(), qPrintable(QString::number(section)));
    }
    bench.clickHeader(ThirdCounterColumn);
    // The menu may appear only after the click has returned, so the check repeats while events are
    // handled.
    QTRY_VERIFY(menu->isVisible());
    QStringList items;
    for (QAction *action : menu->actions())
        items << action->text();
    QCOMPARE(items, (QStringList{"Drop Count", "Collision Count", "CRC error Count"}));
    menu->hide();
}

void PortCounterPageTest::thirdCounterMenuChangesTitleAndKinds() {
    PageBench bench(24);
    // Every field of ports 1 and 2 is set to 3, so the test can see which bits the menu changes
    // and which it leaves alone.
    bench.sw.setReg(0x0700, 0x0FFF);
    bench.button("mibStart")->click();
    bench.network.clearLog();
    bench.page->findChild<QAction *>(QStringLiteral("mibCrcErrorCount"))->trigger();
    QCOMPARE(bench.title(), "CRC Error Count (CRC error packet count)");
    // Only the third-counter fields, bits 4 to 5 and 10 to 11, are set to 2, the CRC errors.
    // 0x0FFF loses bits 4 and 10 and becomes 0x0BEF; the receive and transmit fields keep their 3.
    QCOMPARE(bench.sw.reg(0x0700), 0x0BEF);
    // Here the fields held 1, drops. Going from 1 to 2 turns 0x0410 into 0x0820, and the zeros for
    // bytes stay.
    QCOMPARE(bench.sw.reg(0x070B), 0x0820);
    // Rows 0 and 1 share the first control register and row 23 uses the last one, so both ends of
    // the range are covered.
    for (int row : {0, 1, 23})
        QCOMPARE(bench.cell(row, ThirdUnitColumn), "CRC error packet count");
    QCOMPARE(bench.cell(0, RxUnitColumn), "Collision packet count"); // kinds as the register holds them
    // Ports 1 and 2 count otherwise than the rest: the unit stays in the rows.
    QCOMPARE(bench.headers().mid(RxCounterColumn, 2), QStringList({"Rx Counter", "Rx unit"}));
    QVERIFY(!bench.list()->isColumnHidden(RxUnitColumn));
    QVERIFY(bench.list()->isColumnHidden(ThirdUnitColumn));
    QVERIFY(bench.page->isPollingRunning()); // polling goes on
    bench.button("mibStop")->click();
    QVERIFY(bench.stopped());
}

void PortCounterPageTest::aRunStopsWhenTheActiveSwitchChanges() {
    PageBench bench;
    bench.network.add(kOther);
    bench.button("mibStart")->click();
    // A sum above 0 must be there first; otherwise the 0 expected after the rebuild would prove
    // nothing.
    QVERIFY(waitUntil([&] { return bench.cell(0, RxCounterColumn) != "0"; }));
    activeSwitch().setIdentity(kOther, LibraryDefaultAuthKey);
    QVERIFY(bench.stopped());
    QVERIFY(bench.button("mibStart")->isEnabled()); // shown stopped
    // This must come before the page is shown again, because the rebuild then does read the other
    // switch.
    for (const RegisterAccess &access : bench.network.accesses())
        QCOMPARE(access.mac, kMac);
    // Shown again, the page rebuilds its list for the new switch.
    bench.page->activateAgain();
    QCOMPARE(bench.cell(0, RxCounterColumn), "0");
}

// F5 never rebuilds the list: while polling it leaves the run alone; while
// stopped it reads the counters once and adds what came since the last reading.
void PortCounterPageTest::sumsSurviveF5() {
    PageBench bench;
    bench.button("mibStart")->click();
    QVERIFY(waitUntil([&] { return bench.cell(2, RxCounterColumn).toLongLong() >= 2000; }));
    bench.network.clearLog();
    bench.page->refreshByKey();
    QVERIFY(bench.page->isPollingRunning());
    QVERIFY(bench.cell(2, RxCounterColumn).toLongLong() >= 2000);
    QVERIFY(waitUntil([&] { return bench.cell(2, RxCounterColumn).toLongLong() >= 4000; })); // still adding up
    bench.button("mibStop")->click();
    QVERIFY(bench.stopped());
    // The pattern matches 0x0700 to 0x070C, the control registers, and leaves out the counters,
    // which begin at 0x070D.
    QCOMPARE(bench.network.log().filter(QRegularExpression(QStringLiteral("^read 0x070[0-9A-C] "))),
             QStringList()); // no counter-control read: no rebuild

    const std::uint64_t sum = bench.page->pollingState().sum(2, CounterSlot::Rx);
    // The register can have grown during the wait after the last pass, so the expected gain is
    // taken from this reading and not from the 5000 alone. With one such wait it is 6000.
    const std::uint32_t last = bench.page->pollingState().lastReading(2, CounterSlot::Rx);
    bench.sw.setReg(0x070F, bench.sw.reg(0x070F) + 5000); // port 3 received more while stopped
    const std::uint32_t now = std::uint32_t(bench.sw.reg(0x070F));
    bench.network.clearLog();
    bench.page->refreshByKey();
    QVERIFY(bench.stopped());
    // The difference is taken in 32 unsigned bits, so it stays right when a counter passes its top
    // and starts again at 0. The sum itself has 64 bits.
    QCOMPARE(bench.cell(2, RxCounterColumn), QString::number(sum + (now - last)));
    QCOMPARE(bench.page->pollingState().sum(2, CounterSlot::Rx), sum + (now - last));
    // Each of the 26 ports has three counters, each read once: 78 accesses.
    QCOMPARE(bench.network.log().size(), 26 * 3);               // one pass of the counters, nothing else
    QCOMPARE(bench.enabled(), (QList<bool>{true, true, true})); // still stopped
    QVERIFY(bench.boxes.shown().isEmpty());
}

void PortCounterPageTest::exportWritesTheListAsCsv() {
    PageBench bench(24);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("counters.csv"));
    const SaveFileHandler previous = setSaveFileHandler([&](const QString &, const QString &) { return path; });
    // The value is 2 to the power of 32, one more than 32 bits can hold, so a sum cut to that size
    // on its way to the file would show.
    bench.list()->topLevelItem(1)->setText(RxCounterColumn, QStringLiteral("4294967296"));
    bench.button("mibExport")->click();
    // The handler refers to local variables of this test. It is put back before the checks,
    // because a failed check returns from the test at once.
    setSaveFileHandler(previous);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One header line and 24 ports. The file keeps the plain titles and the unit columns, although
    // the list hides those columns and shows the units in its headers.
    QCOMPARE(lines.size(), 25);
    QCOMPARE(lines[0], "Port,Rx Counter,Rx unit,Tx Counter,Tx unit,Drop Count,unit(packets)");
    QCOMPARE(lines[2], "2,4294967296,bytes,0,bytes,0,packets");

    // A path that cannot be written is reported, and nothing else happens.
    const QString unwritable = dir.filePath(QStringLiteral("no/such/dir.csv"));
    setSaveFileHandler([&](const QString &, const QString &) { return unwritable; });
    bench.button("mibExport")->click();
    setSaveFileHandler(previous);
    QCOMPARE(bench.boxes.shown().size(), 1);
    QVERIFY(bench.boxes.shown()[0].text.startsWith(QStringLiteral("Cannot write ")));
}

void PortCounterPageTest::nothingTouchesASwitchWhileNoneIsDiscovered() {
    PageBench bench;
    // The count is set to 0 only after the bench has built its list with a switch present, so the
    // rows are there.
    DiscoveredSwitchCount = 0;
    bench.network.clearLog();
    for (const char *name : {"mibByteCount", "mibUtilization"})
        bench.button(name)->click();
    bench.page->findChild<QAction *>(QStringLiteral("mibCollisionCount"))->trigger();
    QVERIFY(bench.network.log().isEmpty());
    // The title follows the menu although no register was written. Its unit is still packets, not
    // percent, so the click on Utilization left the list's units as they were.
    QCOMPARE(bench.title(), "Collision Count (packets)");
    bench.button("mibStart")->click(); // still starts a run, without the rate table
    QVERIFY(waitUntil([&] { return !bench.network.log().isEmpty(); }));
    // The run begins with the first port's receive counter, with no other register read before it.
    QVERIFY(bench.network.log().first().startsWith(QStringLiteral("read 0x070D")));
    bench.button("mibStop")->click();
    QVERIFY(bench.stopped());
}

void PortCounterPageTest::pollingStateLineFollowsTheRun() {
    PageBench bench;
    QLabel *line = bench.page->pollingStateLine();
    QCOMPARE(line->text(), QStringLiteral("Stopped"));
    bench.button("mibStart")->click();
    // The pattern is anchored at both ends, so it matches only once a pass has finished and its
    // time is in the line.
    const QRegularExpression polling(
        QStringLiteral("^Polling 02:00:00:00:10:01 every 20 s, last pass \\d\\d:\\d\\d:\\d\\d$"));
    QVERIFY2(waitUntil([&] { return polling.match(line->text()).hasMatch(); }), qPrintable(line->text()));
    bench.button("mibStop")->click();
    QVERIFY(bench.stopped());
    QCOMPARE(line->text(), QStringLiteral("Stopped"));

    // A mode button while polling runs: polling goes on, and says so.
    bench.button("mibStart")->click();
    QVERIFY(waitUntil([&] { return line->text().startsWith(QStringLiteral("Polling ")); }));
    bench.button("mibPacketCount")->click();
    QVERIFY(line->text().startsWith(QStringLiteral("Polling ")));
    bench.button("mibStop")->click();
    QVERIFY(bench.stopped());
    QTRY_COMPARE(line->text(), QStringLiteral("Stopped"));

    // Without a finished pass the text leaves out the part about the last pass.
    QCOMPARE(pollingStateText(true, QStringLiteral("SWITCH1"), 10, std::nullopt),
             QStringLiteral("Polling SWITCH1 every 10 s"));
    QCOMPARE(pollingStateText(true, QStringLiteral("SWITCH1"), 10, QTime(10, 13, 6)),
             QStringLiteral("Polling SWITCH1 every 10 s, last pass 10:13:06"));
}

void PortCounterPageTest::thirdCounterMenuOpensByRightClickAndKeyboard() {
    PageBench bench;
    QMenu *menu = bench.page->thirdCounterMenu();
    QHeaderView *header = bench.list()->header();
    QVERIFY(!header->model()->headerData(ThirdCounterColumn, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty());
    QCOMPARE(header->sortIndicatorSection(), ThirdCounterColumn); // the visible mark of the menu's header
    // What the toolkit makes of a right click on the first header, and of
    // the menu key (or Shift+F10) in the list.
    const QPoint onFirstHeader(header->sectionViewportPosition(0) + 10, 5);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, onFirstHeader,
                                 header->viewport()->mapToGlobal(onFirstHeader));
    QApplication::sendEvent(header->viewport(), &rightClick);
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
    // A key press has no header under it, so this event goes to the list's viewport and must open
    // the same menu.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5));
    QApplication::sendEvent(bench.list()->viewport(), &menuKey);
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
}

void PortCounterPageTest::theBaselineReadingIsNoPointOfThePlot() {
    PageBench bench;
    bench.button("mibStart")->click();
    QLineSeries *rx = bench.page->trafficPlot()->rxSeries();
    QVERIFY(waitUntil([&] { return rx->count() >= 2; }));
    bench.button("mibStop")->click();
    QVERIFY(bench.stopped());
    // Every wait adds 1000 bytes, so each later pass has a rate above 0. A point at 0 could only
    // come from the baseline, which has no earlier reading to compare with.
    for (const QPointF &point : rx->points())
        QVERIFY2(point.y() > 0, qPrintable(QString::number(point.x())));
}

void PortCounterPageTest::axisStepsAreRoundWithTheirUnitPrefix_data() {
    QTest::addColumn<double>("top");
    QTest::addColumn<bool>("scaled");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("ticks");
    // With no data the axis still needs a height: it runs from 0 to 1 with two ticks.
    QTest::newRow("nothing yet") << 0.0 << true << "" << 1.0 << 2;
    QTest::newRow("below a thousand") << 730.0 << true << "" << 800.0 << 5;
    // Dividing by 1000 gives 66.0005. Steps of 20 reach 80, and the marks 0, 20, 40, 60 and 80
    // make five ticks.
    QTest::newRow("thousands") << 66000.5 << true << "k" << 80.0 << 5;
    QTest::newRow("thousands, three steps") << 49500.3 << true << "k" << 60.0 << 4;
    QTest::newRow("millions") << 2.5e6 << true << "M" << 3.0 << 4;
    QTest::newRow("billions") << 1.2e9 << true << "G" << 1.5 << 4;
    // Percentages are not scaled, so they get no prefix, and their small values are covered by
    // small steps: 0.034 fits under 0.04 in steps of 0.01.
    QTest::newRow("percent") << 66.0 << false << "" << 80.0 << 5;
    QTest::newRow("small percent") << 0.034 << false << "" << 0.04 << 5;
}

void PortCounterPageTest::axisStepsAreRoundWithTheirUnitPrefix() {
    QFETCH(double, top);
    QFETCH(bool, scaled);
    QFETCH(QString, prefix);
    QFETCH(double, max);
    QFETCH(int, ticks);
    const PlotScale scale = plotScaleFor(top, scaled);
    QCOMPARE(scale.prefix, prefix);
    // The top is a computed floating-point number, so it is compared within a tiny tolerance; 0.04
    // has no exact binary form.
    QVERIFY2(qAbs(scale.max - max) < 1e-9, qPrintable(QString::number(scale.max)));
    QCOMPARE(scale.ticks, ticks);
    // Whatever the rounding, the highest value must fit on the axis once it is in the axis's unit.
    QVERIFY(top / scale.divisor <= scale.max);
}

void PortCounterPageTest::exportFileNameNamesTheSwitchAndTheTime() {
    const QDateTime at(QDate(2026, 5, 4), QTime(10, 21, 7));
    QCOMPARE(exportFileName(QStringLiteral("SWITCH1"), kMac, at),
             QStringLiteral("MIB counters SWITCH1 02-00-00-00-10-01 2026-05-04_10-21-07.csv"));
    // The slash and the space become underscores, as a slash would otherwise name a directory. The
    // colons of the address and of the time become dashes.
    QCOMPARE(exportFileName(QStringLiteral("core/east 2"), kMac, at),
             QStringLiteral("MIB counters core_east_2 02-00-00-00-10-01 2026-05-04_10-21-07.csv"));
    // A switch without a name of its own goes by its address, which then stands in the file name
    // once and not twice.
    QCOMPARE(exportFileName(kMac.text(), kMac, at),
             QStringLiteral("MIB counters 02-00-00-00-10-01 2026-05-04_10-21-07.csv"));
    // Two switches can bear the same name; the address keeps their exports of the same second
    // apart.
    QVERIFY(exportFileName(QStringLiteral("a"), kMac, at) != exportFileName(QStringLiteral("a"), kOther, at));
}

void PortCounterPageTest::aViewChangeWhilePollingStartsPollingAgain_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("control"); // written to every counter-control register
    QTest::addColumn<QString>("unit");
    QTest::newRow("Packet Count") << "mibPacketCount" << 0x555 << "packets";
    QTest::newRow("Byte Count") << "mibByteCount" << 0x410 << "bytes";
    QTest::newRow("Bandwidth Utilization") << "mibUtilization" << 0x410 << "%";
}

// The sums start again with the new kinds: the first pass after the change
// is a baseline, then the new counting shows.
void PortCounterPageTest::aViewChangeWhilePollingStartsPollingAgain() {
    QFETCH(QString, button);
    QFETCH(int, control);
    QFETCH(QString, unit);
    PageBench bench(24);
    bench.button("mibStart")->click();
    QVERIFY(waitUntil([&] { return bench.cell(2, RxCounterColumn).toLongLong() >= 2000; }));

    // The temporary byte array lives until the end of this statement, so the pointer into it is
    // good for the whole call.
    bench.button(button.toLatin1().constData())->click();
    QVERIFY(bench.page->isPollingRunning());
    QCOMPARE(bench.enabled(), (QList<bool>{false, true, true}));
    // With 24 ports 0x070B is the last of the 12 control registers, so the writes got through to
    // the end.
    QCOMPARE(bench.sw.reg(0x070B), control);
    QCOMPARE(bench.cell(2, RxUnitColumn), unit);
    // The sum was at least 2000 before the click, so a smaller one shows that counting started
    // afresh.
    QVERIFY(bench.page->pollingState().sum(2, CounterSlot::Rx) < 2000); // started again
    // A utilization is shown with decimals and its baseline without, so the decimal point tells
    // that a real rate has arrived.
    if (unit == QLatin1String("%"))
        QVERIFY(waitUntil([&] { return bench.cell(2, RxCounterColumn).contains(QLatin1Char('.')); }));
    else
        QVERIFY(waitUntil([&] { return bench.cell(2, RxCounterColumn).toLongLong() >= 1000; }));
    bench.button("mibStop")->click();
    QVERIFY(bench.stopped());
    QVERIFY(bench.boxes.shown().isEmpty());
}

void PortCounterPageTest::aFailedViewChangeLeavesPollingStopped() {
    PageBench bench(24);
    bench.button("mibStart")->click();
    QVERIFY(waitUntil([&] { return bench.cell(2, RxCounterColumn) != "0"; }));
    // The failure is set only once the run has counted, so it strikes the change of view and not
    // the start.
    bench.sw.failOn(RegisterOp::Write, 0x0703);
    bench.button("mibPacketCount")->click();
    QCOMPARE(bench.boxes.texts(), QStringList{"MAC:2:0:0:0:10:1 address=0x703 value=0x555"});
    // The run is stopped for the change and starts again only if the change succeeds, so after a
    // failed write Start is enabled again.
    QVERIFY(bench.stopped());
    QCOMPARE(bench.enabled(), (QList<bool>{true, true, true}));
}

// The first pass reads at once; after the baseline it took, the next one
// follows within a second, then one every interval. After Stop, Start shows
// the sums at once and waits the whole interval.
void PortCounterPageTest::startReadsAtOnceThenEveryInterval() {
    PageBench bench(24);
    bench.button("mibStart")->click();
    // The rows of a pass reach the list after its wait began: wait for both.
    QVERIFY(waitUntil(
        [&] { return bench.pollingWaits().size() >= 3 && bench.cell(2, RxCounterColumn).toLongLong() >= 2000; }));
    bench.button("mibStop")->click();
    QVERIFY(bench.stopped());
    // The short first wait follows the baseline, so the first sums come after 1 second instead of
    // 20. Later passes keep the full interval.
    QCOMPARE(bench.pollingWaits().mid(0, 3), (QList<qint64>{1, 20, 20}));
    const QString sum = bench.cell(2, RxCounterColumn);

    // The clock keeps the waits of the first run, so their number is the index of the second run's
    // first wait.
    const qsizetype before = bench.pollingWaits().size();
    bench.button("mibStart")->click();
    QVERIFY(waitUntil([&] { return bench.pollingWaits().size() > before; }));
    bench.button("mibStop")->click();
    QVERIFY(bench.stopped());
    // Sums already exist, so no new baseline is needed and the short wait of 1 second is left out.
    QCOMPARE(bench.pollingWaits()[before], 20);
    // The counters grew during the wait after the first run's last pass. The second run adds that
    // growth to the old sum instead of starting from 0.
    QVERIFY(bench.cell(2, RxCounterColumn).toLongLong() > sum.toLongLong()); // what came while stopped
}

void PortCounterPageTest::theUnitsStandInTheHeaders() {
    PageBench bench(24);
    // Reads the headers afresh at each call, since every change of view rewrites them.
    const auto counters = [&] {
        const QStringList all = bench.headers();
        return QStringList{all[RxCounterColumn], all[TxCounterColumn], all[ThirdCounterColumn]};
    };
    QCOMPARE(counters(), QStringList({"Rx Counter (bytes)", "Tx Counter (bytes)", "Drop Count (packets)"}));
    bench.button("mibPacketCount")->click();
    QCOMPARE(counters(), QStringList({"Rx Counter (packets)", "Tx Counter (packets)", "Drop Count (packets)"}));
    bench.button("mibUtilization")->click();
    QCOMPARE(counters(), QStringList({"Rx Counter (%)", "Tx Counter (%)", "Drop Count (%)"}));
    bench.page->findChild<QAction *>(QStringLiteral("mibCollisionCount"))->trigger();
    QCOMPARE(counters()[2], "Collision Count (%)");
    for (int column : {RxUnitColumn, TxUnitColumn, ThirdUnitColumn})
        QVERIFY(bench.list()->isColumnHidden(column));

    // One port counting otherwise shows every row's unit again.
    bench.button("mibByteCount")->click();
    // 0x0705 serves ports 10 and 11. Compared with 0x410, bit 0 is added, which sets port 10's
    // receive field to 1, packets, and leaves port 11 on bytes.
    bench.sw.setReg(0x0705, 0x411);                                              // chip port 10 counts received packets
    bench.page->findChild<QAction *>(QStringLiteral("mibDropCount"))->trigger(); // rebuilds, keeping those bits
    QCOMPARE(counters(), QStringList({"Rx Counter", "Tx Counter (bytes)", "Drop Count (packets)"}));
    QVERIFY(!bench.list()->isColumnHidden(RxUnitColumn));
    // The unit column is visible again and takes back its 80, so the counter column shrinks from
    // 160 to 80.
    QCOMPARE(bench.list()->columnWidth(RxCounterColumn), 80);
    // Row 10 is the port labelled 11, as rows count from 0.
    QCOMPARE(bench.cell(10, RxUnitColumn), "packets");
    QVERIFY(bench.list()->isColumnHidden(TxUnitColumn));
    QVERIFY(bench.boxes.shown().isEmpty());
}

// Supplies main with a QApplication, which the widgets need. The class is declared in a source
// file, so its moc output has to be included after it.
QTEST_MAIN(PortCounterPageTest)
#include "tst_PortCounterPage.moc"
