// The "Topology Map" page over the wire, against the simulated demo network:
// the three switches as boxes and the unmanaged device they hang on as an
// ellipse, each link with the port numbers of its switches' own port maps;
// a click selects a switch in the main window; the picture saves as PNG
// and SVG.
#include "support/Bench.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"
#include "support/ProgramStateGuard.h"
#include "support/WaitUntil.h"

#include "core/switch/ActiveSwitch.h"
#include "core/files/Settings.h"
#include "core/switch/SwitchLibrary.h"
#include "mainwindow/tabulaDlg.h"
#include "pages/PropertyPageWithPropertySheet.h"
#include "pages/propStatus_Overview1.h"
#include "pages/propStatus_TopologyMap.h"
#include "widgets/FileDialog.h"
#include "widgets/TopologyView.h"

#include <QComboBox>
#include <QFile>
#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QImage>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTest>

#include <optional>

namespace {

const auto *const kBench = ::testing::AddGlobalTestEnvironment(new kelvtest::BenchEnvironment(100));

const MacAddress kCoreMac = testMac(kCore);
const MacAddress kAccessMac = testMac(kAccess);
const MacAddress kEdgeMac = testMac(kEdge);
const MacAddress kUnmanaged = testMac(QLatin1String(kelvtest::demo::UnmanagedText));

TEST(TopologyMapOnBench, TheDemoNetworkIsDrawnAClickSelectsASwitchAndThePictureSaves) {
    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    MessageBoxRecorder boxes;
    kelvsim::SimControl sim = kelvsim::SimControl::fromEnvironment();
    kelvtest::demo::clearFaults(sim);
    kelvtest::demo::settleResets(sim); // no reset to report
    switchLibrary().sendHello(LibraryDefaultAuthKey);
    ASSERT_TRUE(kelvtest::eventually([] { return kelvtest::switchCount() == 3 && kelvtest::linkCount() == 3; }));

    CTabulaDlg window;
    initWithoutAdapter(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *overview = window.findChild<CpropStatus_Overview1 *>();
    ASSERT_TRUE(waitUntil([&] { return !overview->isDiscoveryBusy(); }));
    auto *map = window.findChild<CpropStatus_TopologyMap *>();
    window.container(PageSpec::Status)->innerSheet()->setCurrentWidget(map);
    TopologyView *view = map->view();

    for (const MacAddress &mac : {kCoreMac, kAccessMac, kEdgeMac}) {
        auto *box = dynamic_cast<QGraphicsRectItem *>(view->deviceItem(mac));
        ASSERT_TRUE(box) << mac.text().toStdString();
        EXPECT_TRUE(box->toolTip().startsWith(switchName(mac.text()) + "\n" + mac.text()));
    }
    EXPECT_TRUE(dynamic_cast<QGraphicsEllipseItem *>(view->deviceItem(kUnmanaged)));
    // Upper end, lower end: core 6 - access 23 (access swaps neighbours),
    // access 12 - edge 1 (edge: even chip ports first), unmanaged 4 - core 25 (G1).
    EXPECT_EQ(view->portTexts(), (QStringList{"6", "23", "12", "1", "4", "G1"}));
    EXPECT_LT(view->deviceItem(kUnmanaged)->sceneBoundingRect().bottom(),
              view->deviceItem(kCoreMac)->sceneBoundingRect().top());

    // A click on edge selects it: the main window reads its port map from the switch.
    QGraphicsItem *edge = view->deviceItem(kEdgeMac);
    view->ensureVisible(edge);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(edge->sceneBoundingRect().center()));
    EXPECT_EQ(activeSwitch().mac(), kEdgeMac);
    EXPECT_EQ(activeSwitch().layout().variant, 2);
    EXPECT_TRUE(window.switchSelector()->currentText().startsWith(kEdgeMac.text()));

    for (const QString &name : {QStringLiteral("map.png"), QStringLiteral("map.svg")}) {
        setSaveFileHandler([&](const QString &, const QString &) { return dir.file(name); });
        map->findChild<QPushButton *>("topologySavePicture")->click();
    }
    setSaveFileHandler({});
    EXPECT_FALSE(QImage(dir.file("map.png")).isNull());
    EXPECT_TRUE(QSvgRenderer(dir.file("map.svg")).isValid());
    EXPECT_TRUE(boxes.shown().isEmpty());

    onNextModal([](QWidget *d) { d->findChild<QPushButton *>("noButton")->click(); }, &window);
    window.close();
}

} // namespace
