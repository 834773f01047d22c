// The main window on two fake switches as a user changing a page sees it:
// the mark of a page holding unapplied changes (page tab, outer tab, Update
// button), the question before another switch is chosen (apply, discard,
// stay), the status line after an Update and after a failed one, and the
// MIB Counter plot's height at the window's first size.
#include "core/base/ProgramState.h"
#include "core/files/Settings.h"
#include "core/switch/ActiveSwitch.h"
#include "mainwindow/tabulaDlg.h"
#include "pages/PropertyPageWithPropertySheet.h"
#include "pages/propConfig_QOS.h"
#include "pages/propStatus_Overview1.h"
#include "pages/propStatus_PortCounter.h"
#include "support/FakeSwitch.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"
#include "support/WaitUntil.h"
#include "support/WidgetDriver.h"
#include "widgets/StatusBar.h"
#include "widgets/TrafficPlot.h"

#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Drives the whole main window against a fake network with two switches, named alpha and beta
// through the settings file. The fixture starts a test with the window shown, both switches listed
// and the first one active. Most of the tests then change the ratio on the QoS page, press Update
// or choose the other switch, and compare tab texts, the Update button's font, recorded message
// boxes, the status line and the writes in the network's log. The others bring the counter page to
// the front and measure its plot and list.
const MacAddress kFirst = testMac(QStringLiteral("02:00:00:00:10:01"));
const MacAddress kSecond = testMac(QStringLiteral("02:00:00:00:10:02"));

class UnappliedChanges : public ::testing::Test {
protected:
    void SetUp() override {
        // Both switches hold the same values, so only the MAC address tells them apart. 0x0400 is
        // the register whose failing write makes the QoS Update fail in the status line test.
        for (const MacAddress &mac : {kFirst, kSecond})
            switches.push_back(&network.add(mac).with(0x0006, 0x0003).with(0x0400, 0x0013));
        settingsFile().writeString(Ini::System, kFirst.text(), "alpha");
        settingsFile().writeString(Ini::System, kSecond.text(), "beta");
        initWithoutAdapter(window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Discovery goes on after the window is exposed. The first switch can be chosen reliably
        // only when it is listed, so the wait asks for an idle overview page and two entries in
        // the selector.
        ASSERT_TRUE(waitUntil([this] {
            auto *overview = window.findChild<CpropStatus_Overview1 *>();
            return overview && !overview->isDiscoveryBusy() && window.switchSelector()->count() == 2;
        }));
        ASSERT_TRUE(window.selectSwitch(kFirst));
    }
    void TearDown() override {
        boxes.answerNext(QMessageBox::Discard); // a change left by a failing test
        // A modal dialog blocks close() until it is answered, so the handler that presses its No
        // button has to be in place before the call.
        onNextModal([](QWidget *d) { d->findChild<QPushButton *>("noButton")->click(); }, &window);
        window.close();
    }

    // The QoS page, shown, with its ratio changed from what it read.
    CpropConfig_QOS *changedQosPage() {
        CPropertyPageWithPropertySheet *configuration = window.container(PageSpec::Configuration);
        window.outerSheet()->setCurrentWidget(configuration);
        auto *page = window.findChild<CpropConfig_QOS *>();
        configuration->innerSheet()->setCurrentWidget(page);
        auto *ratio = namedChild<QComboBox>(page, "qosRatio");
        // The step wraps round, so the index changes wherever it stood: with four entries, 3
        // becomes 0. It needs a box with at least two entries.
        ratio->setCurrentIndex((ratio->currentIndex() + 1) % ratio->count());
        return page;
    }
    QString qosTabText(CpropConfig_QOS *page) const {
        PropertySheet *inner = window.container(PageSpec::Configuration)->innerSheet();
        return inner->tabText(inner->indexOf(page));
    }
    QString configurationTabText() const {
        return window.outerSheet()->tabText(window.outerSheet()->indexOf(window.container(PageSpec::Configuration)));
    }
    // The log covers both switches. A line ends with @ and the MAC address of its switch, which is
    // how a test sees where a write went.
    QStringList writes() const { return network.log().filter(QRegularExpression(QStringLiteral("^write "))); }

    // Members are destroyed in reverse order: the window goes first, while the recorder, the fake
    // network, the working directory and the state guard still exist.
    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    FakeNetwork network{FakeNetwork::Use::ProgramLibrary};
    std::vector<FakeSwitch *> switches; // first, second
    MessageBoxRecorder boxes;
    CTabulaDlg window;
};

TEST_F(UnappliedChanges, AChangedPageIsMarkedAndTheMarkEndsWithItsUpdate) {
    CpropConfig_QOS *page = changedQosPage();
    auto *update = namedChild<QPushButton>(page, "qosUpdate");
    EXPECT_TRUE(page->hasUnappliedChanges());
    EXPECT_EQ(qosTabText(page), "QoS Configuration *");
    EXPECT_EQ(configurationTabText(), "Configuration *");
    EXPECT_TRUE(update->font().bold());

    // Choosing the value read again is no change.
    auto *ratio = namedChild<QComboBox>(page, "qosRatio");
    // Adding count - 1 modulo count is one step back: with four entries, 0 becomes 3. The mark
    // depends on the value compared with what was read, not on the box having been touched.
    ratio->setCurrentIndex((ratio->currentIndex() + ratio->count() - 1) % ratio->count());
    EXPECT_FALSE(page->hasUnappliedChanges());
    EXPECT_EQ(qosTabText(page), "QoS Configuration");

    ratio->setCurrentIndex((ratio->currentIndex() + 1) % ratio->count());
    update->click();
    EXPECT_FALSE(page->hasUnappliedChanges());
    EXPECT_EQ(qosTabText(page), "QoS Configuration");
    EXPECT_EQ(configurationTabText(), "Configuration");
    EXPECT_FALSE(update->font().bold());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(UnappliedChanges, AnotherSwitchIsChosenOnlyAfterTheChangesAreAppliedOrDiscarded) {
    const struct {
        QMessageBox::StandardButton answer;
        MacAddress activeAfter;
        bool written;
        bool stillChanged;
    } cases[] = {
        {QMessageBox::Cancel, kFirst, false, true},
        {QMessageBox::Discard, kSecond, false, false},
        {QMessageBox::Apply, kSecond, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.answer));
        // After Discard the second switch is active, so the first has to be chosen again. No
        // change is pending at this point, and the question under test comes only from the later
        // selectSwitch.
        ASSERT_TRUE(window.selectSwitch(kFirst));
        CpropConfig_QOS *page = changedQosPage();
        boxes.clear();
        network.clearLog();
        // The question is asked inside selectSwitch, so its answer has to be queued first.
        boxes.answerNext(c.answer);
        window.selectSwitch(kSecond);

        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].text, "Changes on QoS Configuration are not written to alpha yet.");
        EXPECT_EQ(boxes.shown()[0].defaultButton, QMessageBox::Cancel);
        EXPECT_EQ(activeSwitch().mac(), c.activeAfter);
        // On Cancel the selector has to show the first switch again, although the second was asked
        // for.
        EXPECT_TRUE(window.switchSelector()->currentText().contains(c.activeAfter.text()));
        EXPECT_EQ(page->hasUnappliedChanges(), c.stillChanged);
        EXPECT_EQ(qosTabText(page), c.stillChanged ? "QoS Configuration *" : "QoS Configuration");
        const QStringList written = writes();
        EXPECT_EQ(!written.isEmpty(), c.written) << written.join('\n').toStdString();
        for (const QString &line : written)
            EXPECT_TRUE(line.endsWith("@" + kFirst.text())) << line.toStdString(); // the switch the change was made on
        if (c.stillChanged)
            namedChild<QPushButton>(page, "qosRefresh")->click(); // drops the change for the next case
    }
}

TEST_F(UnappliedChanges, TheStatusLineTellsEachWriteAndForgetsItForAnotherSwitch) {
    CpropConfig_QOS *page = changedQosPage();
    StatusBar *status = window.statusBar();
    clickNamed(page, "qosUpdate");
    EXPECT_TRUE(QRegularExpression(R"(^QoS configuration written to alpha at \d\d:\d\d$)")
                    .match(status->activityText())
                    .hasMatch())
        << status->activityText().toStdString();

    // Set only after the first Update has passed. The page holds no change by then, yet pressing
    // Update writes again and so meets the failure.
    switches[0]->failOn(RegisterOp::Write, 0x0400);
    clickNamed(page, "qosUpdate");
    EXPECT_TRUE(QRegularExpression(R"(^Writing QoS configuration to alpha failed at \d\d:\d\d$)")
                    .match(status->activityText())
                    .hasMatch())
        << status->activityText().toStdString();
    EXPECT_EQ(boxes.shown().size(), 1); // the failure's own message

    boxes.answerNext(QMessageBox::Discard);
    window.selectSwitch(kSecond);
    EXPECT_EQ(status->activityText(), "");
}

TEST_F(UnappliedChanges, TheTrafficPlotIsReadableAtTheFirstWindowSize) {
    const QSize available = window.screen()->availableGeometry().size();
    ASSERT_LE(window.width(), available.width());
    ASSERT_LE(window.height(), available.height());
    window.outerSheet()->setCurrentWidget(window.container(PageSpec::Status));
    auto *page = window.findChild<CpropStatus_PortCounter *>();
    window.container(PageSpec::Status)->innerSheet()->setCurrentWidget(page);
    // The page is visible only when both its outer and inner tab are current, and its widgets get
    // their heights when the pending layout events are handled.
    QApplication::processEvents();
    ASSERT_TRUE(page->isVisible());
    EXPECT_GE(page->trafficPlot()->height(), TrafficPlot::ReadableHeight);
    EXPECT_GE(page->counterList()->height(), 100);
}

// The window's first size on a common screen (three quarters of 1600x1000)
// leaves the plot a height of at least 240 pixels, and the list its own.
TEST_F(UnappliedChanges, TheTrafficPlotIsAtLeast240HighAt1200x750) {
    window.resize(1200, 750);
    window.outerSheet()->setCurrentWidget(window.container(PageSpec::Status));
    auto *page = window.findChild<CpropStatus_PortCounter *>();
    window.container(PageSpec::Status)->innerSheet()->setCurrentWidget(page);
    QApplication::processEvents();
    ASSERT_TRUE(page->isVisible());
    // A minimum size above 1200x750 would make the window larger than asked, and the heights below
    // would then prove nothing about this size.
    ASSERT_EQ(window.size(), QSize(1200, 750));
    EXPECT_GE(page->trafficPlot()->height(), 240);
    EXPECT_GE(page->counterList()->height(), 100);
}

} // namespace
