// The "Topology Map" page in the main window on a fake network like the
// demo's (core, access and edge in a chain behind an unmanaged switch):
// boxes, the neighbour's ellipse and the port numbers of each switch's own
// port map; the active switch highlighted; a click selects a switch as the
// selector does; a second pass keeps the zoom and changes only the items of
// what it found different, repainting nothing else; the map hangs from the
// workstation's adapter when a switch names it; the picture saved as PNG
// and SVG through the file dialog.
#include "core/switch/ActiveSwitch.h"
#include "core/files/Settings.h"
#include "mainwindow/tabulaDlg.h"
#include "pages/PropertyPageWithPropertySheet.h"
#include "pages/propStatus_Overview1.h"
#include "pages/propStatus_TopologyMap.h"
#include "support/FakeSwitch.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"
#include "support/WaitUntil.h"
#include "support/WidgetDriver.h"
#include "widgets/FileDialog.h"
#include "widgets/MapText.h"
#include "widgets/TopologyView.h"

#include <QComboBox>
#include <QFile>
#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const MacAddress kCore = testMac("02:00:00:00:10:01");      // 26 ports, identity map
const MacAddress kAccess = testMac("02:00:00:00:10:02");    // 24 ports, neighbours swapped
const MacAddress kEdge = testMac("02:00:00:00:10:03");      // even chip ports first
const MacAddress kUnmanaged = testMac("02:00:5E:00:00:FE"); // answers no hello
const MacAddress kLate = testMac("02:00:00:00:10:04");      // found by a later pass

// The texts drawn inside a device's shape, top to bottom.
QStringList textsIn(QGraphicsItem *item) {
    QList<MapText *> texts;
    for (QGraphicsItem *child : item->childItems())
        if (auto *text = qgraphicsitem_cast<MapText *>(child))
            texts << text;
    std::sort(texts.begin(), texts.end(), [](auto *a, auto *b) { return a->pos().y() < b->pos().y(); });
    QStringList lines;
    for (MapText *text : texts)
        lines << text->text();
    return lines;
}

class TopologyMapGui : public ::testing::Test {
protected:
    void SetUp() override {
        network.add(kCore).with(0x0006, 0x0003).with(0x0206, 0x0000);
        network.add(kAccess).with(0x0006, 0x0001).with(0x0206, 0x0024);
        network.add(kEdge).with(0x0006, 0x0003).with(0x0206, 0x0008);
        network.addLink(kAccess, 23, kCore, 5);
        network.addLink(kEdge, 1, kAccess, 10);
        network.addLink(kCore, 24, kUnmanaged, 3);
        settingsFile().writeString(Ini::System, kCore.text(), "core");
        initWithoutAdapter(window);
        window.resize(900, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(waitUntil([this] { return overview() && !overview()->isDiscoveryBusy(); }));
        window.container(PageSpec::Status)->innerSheet()->setCurrentWidget(map());
        ASSERT_TRUE(map()->isVisible());
    }
    void TearDown() override {
        setSaveFileHandler({});
        onNextModal([](QWidget *d) { d->findChild<QPushButton *>("noButton")->click(); }, &window);
        window.close();
    }

    CpropStatus_Overview1 *overview() const { return window.findChild<CpropStatus_Overview1 *>(); }
    CpropStatus_TopologyMap *map() const { return window.findChild<CpropStatus_TopologyMap *>(); }
    TopologyView *view() const { return map()->view(); }
    // How the device's shape is outlined: 3 for the highlighted switch.
    qreal outline(const MacAddress &mac) const {
        return static_cast<QAbstractGraphicsShapeItem *>(view()->deviceItem(mac))->pen().widthF();
    }
    void clickOn(const MacAddress &mac) {
        QGraphicsItem *item = view()->deviceItem(mac);
        ASSERT_TRUE(item);
        view()->ensureVisible(item);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {},
                          view()->mapFromScene(item->sceneBoundingRect().center()));
    }
    void runPass() {
        namedChild<QPushButton>(map(), "topologyUpdate")->click();
        ASSERT_TRUE(overview()->isDiscoveryBusy());
        ASSERT_TRUE(waitUntil([this] { return !overview()->isDiscoveryBusy(); }));
    }

    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    FakeNetwork network{FakeNetwork::Use::ProgramLibrary};
    MessageBoxRecorder boxes;
    CTabulaDlg window;
};

// An item painted alone on white, at 1:1 or another scale.
QImage paintedAlone(QGraphicsItem *item, qreal scale = 1) {
    QImage image((item->boundingRect().size() * scale).toSize() + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.translate(1, 1);
    painter.scale(scale, scale);
    painter.translate(-item->boundingRect().topLeft());
    QStyleOptionGraphicsItem option;
    item->paint(&painter, &option, nullptr);
    return image;
}

// The part `exposed` (all of `area` unless told) of an item painted at 1:1 on
// white, in a picture of `area`.
QImage paintedArea(QGraphicsItem *item, const QRectF &area, std::optional<QRectF> exposed = std::nullopt) {
    QImage image(area.size().toSize() + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.translate(QPointF(1, 1) - area.topLeft());
    QStyleOptionGraphicsItem option;
    option.exposedRect = exposed.value_or(area);
    item->paint(&painter, &option, nullptr);
    return image;
}

int inkedPixels(const QImage &image) {
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qGray(image.pixel(x, y)) < 128;
    return inked;
}

// The map's texts are shaped once; they are as large as a plain text item
// of the same text and painted as it paints it, at 1:1 and zoomed out; each
// port number is painted on its patch.
TEST_F(TopologyMapGui, TheMapsTextsArePaintedAsPlainTextItemsPaintThem) {
    int texts = 0;
    for (const MacAddress &mac : {kCore, kAccess, kEdge, kUnmanaged})
        for (QGraphicsItem *child : view()->deviceItem(mac)->childItems()) {
            auto *text = qgraphicsitem_cast<MapText *>(child);
            ASSERT_TRUE(text);
            QGraphicsSimpleTextItem plain(text->text());
            plain.setFont(text->font());
            plain.setBrush(text->brush());
            EXPECT_EQ(text->boundingRect(), plain.boundingRect()) << text->text().toStdString();
            for (const qreal scale : {1.0, 0.6})
                EXPECT_EQ(paintedAlone(text, scale), paintedAlone(&plain, scale))
                    << text->text().toStdString() << " at " << scale;
            ++texts;
        }
    EXPECT_EQ(texts, 7);
    // The port numbers are one item between the lines and the boxes; each
    // patch painted alone shows its number on white, and painting one
    // patch's area paints nothing around it.
    QList<QGraphicsItem *> layers;
    for (QGraphicsItem *item : view()->scene()->items())
        if (item->zValue() == 1)
            layers << item;
    ASSERT_EQ(layers, QList<QGraphicsItem *>{view()->portNumberItem()});
    const QList<QRectF> patches = view()->portNumberAreas();
    ASSERT_EQ(patches.size(), view()->portTexts().size());
    for (const QRectF &patch : patches) {
        const QImage painted = paintedArea(layers.front(), patch);
        EXPECT_GT(inkedPixels(painted), 10);
        EXPECT_EQ(painted.pixelColor(2, 2), QColor(Qt::white));
        const QRectF around = patch.adjusted(-20, -20, 20, 20);
        QImage aroundPainted = paintedArea(layers.front(), around, patch);
        EXPECT_EQ(inkedPixels(aroundPainted), inkedPixels(painted));
    }
}

TEST_F(TopologyMapGui, TheDemoNetworkIsDrawnAsATreeWithEachSwitchsOwnPortNumbers) {
    QGraphicsItem *core = view()->deviceItem(kCore), *access = view()->deviceItem(kAccess),
                  *edge = view()->deviceItem(kEdge), *unmanaged = view()->deviceItem(kUnmanaged);
    ASSERT_TRUE(core && access && edge && unmanaged);
    for (QGraphicsItem *box : {core, access, edge})
        EXPECT_TRUE(dynamic_cast<QGraphicsRectItem *>(box));
    EXPECT_TRUE(dynamic_cast<QGraphicsEllipseItem *>(unmanaged)); // not a switch: another shape
    EXPECT_EQ(textsIn(core), (QStringList{"core", kCore.text()}));
    EXPECT_EQ(textsIn(access), (QStringList{"SWITCH2", kAccess.text()})); // named by the pass
    EXPECT_EQ(textsIn(edge), (QStringList{"SWITCH3", kEdge.text()}));
    EXPECT_EQ(textsIn(unmanaged), QStringList{kUnmanaged.text()});

    // From the unmanaged switch down: one row each.
    EXPECT_LT(unmanaged->sceneBoundingRect().bottom(), core->sceneBoundingRect().top());
    EXPECT_LT(core->sceneBoundingRect().bottom(), access->sceneBoundingRect().top());
    EXPECT_LT(access->sceneBoundingRect().bottom(), edge->sceneBoundingRect().top());
    // Upper end, lower end of each link: core 6 - access 23 (its neighbours
    // swapped), access 12 - edge 13 (even chip ports first), the unmanaged
    // switch's port 4 (chip port + 1) - core G1.
    EXPECT_EQ(view()->portTexts(), (QStringList{"6", "23", "12", "13", "4", "G1"}));

    // The first pass made core the active switch.
    EXPECT_EQ(outline(kCore), 3);
    EXPECT_EQ(outline(kAccess), 1);
    EXPECT_EQ(view()->accessibleDescription(), "3 switches, 1 other devices, 3 links, 0 of them second paths");
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(TopologyMapGui, EveryControlIsNamedForScreenReaders) {
    const QList<std::pair<QString, QString>> controls{
        {"topologyView", "Topology map"}, {"topologyUpdate", "Update"},     {"topologyZoomIn", "Zoom in"},
        {"topologyZoomOut", "Zoom out"},  {"topologyFit", "Fit to window"}, {"topologySavePicture", "Save picture..."}};
    for (const auto &[objectName, accessibleName] : controls)
        if (QWidget *control = namedChild<QWidget>(map(), objectName)) {
            EXPECT_EQ(control->accessibleName(), accessibleName) << objectName.toStdString();
        }
}

TEST_F(TopologyMapGui, AClickOnASwitchSelectsItAsTheSelectorDoes) {
    clickOn(kAccess);
    EXPECT_EQ(activeSwitch().mac(), kAccess);
    EXPECT_EQ(activeSwitch().layout().portCount, 24); // its port map read, as a choice in the selector reads it
    EXPECT_TRUE(window.switchSelector()->currentText().startsWith(kAccess.text()));
    EXPECT_EQ(outline(kAccess), 3);
    EXPECT_EQ(outline(kCore), 1);

    // The neighbour answers no hello: it cannot be the active switch.
    clickOn(kUnmanaged);
    EXPECT_EQ(activeSwitch().mac(), kAccess);

    // A choice in the selector moves the highlight on the visible map.
    const int index = window.switchSelector()->findText(kEdge.text(), Qt::MatchStartsWith);
    ASSERT_GE(index, 0);
    window.switchSelector()->setCurrentIndex(index);
    window.OnSwitchSelected(index);
    EXPECT_EQ(outline(kEdge), 3);
    EXPECT_EQ(outline(kAccess), 1);
}

TEST_F(TopologyMapGui, ASecondPassDrawsWhatItFoundAndKeepsTheZoom) {
    // Close enough that the map is larger than the view, looking at access.
    for (int step = 0; step < 6; ++step)
        namedChild<QPushButton>(map(), "topologyZoomIn")->click();
    const qreal zoom = view()->zoom();
    ASSERT_GT(zoom, 3);
    QCoreApplication::processEvents(); // the scroll bars appear
    view()->centerOn(view()->deviceItem(kAccess));
    QGraphicsScene *scene = view()->scene();
    const auto lookingAt = [this] { return view()->mapToScene(view()->viewport()->rect()).boundingRect().center(); };
    const QPointF centre = lookingAt();

    network.add(kLate).with(0x0006, 0x0003).with(0x0206, 0x0000);
    network.addLink(kLate, 2, kEdge, 4); // edge's chip port 4 is its user port 3
    runPass();
    ASSERT_TRUE(view()->deviceItem(kLate));
    EXPECT_EQ(textsIn(view()->deviceItem(kLate)), (QStringList{"SWITCH4", kLate.text()}));
    EXPECT_EQ(view()->portTexts(), (QStringList{"6", "23", "12", "13", "4", "G1", "3", "3"}));
    EXPECT_EQ(view()->zoom(), zoom);
    EXPECT_EQ(view()->scene(), scene);
    EXPECT_LE(QLineF(lookingAt(), centre).length(), 1.5 / zoom);

    // Fit shows the whole map again.
    namedChild<QPushButton>(map(), "topologyFit")->click();
    QCoreApplication::processEvents(); // the scroll bars go
    EXPECT_LE(view()->zoom(), 1);
    const QRect whole = view()->mapFromScene(scene->sceneRect()).boundingRect();
    EXPECT_TRUE(view()->viewport()->rect().adjusted(-2, -2, 2, 2).contains(whole));
}

// Collects the parts of the map the view repaints, in scene coordinates.
class RepaintRecorder : public QObject {
public:
    explicit RepaintRecorder(TopologyView *view) : view_(view) { view->viewport()->installEventFilter(this); }
    QList<QRectF> areas;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
                areas << view_->mapToScene(rect).boundingRect();
        return false;
    }

private:
    TopologyView *view_;
};

// What a pass leaves as it was keeps its items and is not repainted.
class TopologyMapRedraw : public TopologyMapGui {
protected:
    void SetUp() override {
        TopologyMapGui::SetUp();
        QCoreApplication::processEvents(); // the first drawing is painted
        items = itemsNow();
        repaints.emplace(view());
    }
    QList<QGraphicsItem *> itemsNow() const {
        QList<QGraphicsItem *> now = view()->scene()->items();
        std::sort(now.begin(), now.end());
        return now;
    }
    void runPassAndRepaint() {
        runPass();
        QCoreApplication::processEvents();
    }

    QList<QGraphicsItem *> items; // every item of the scene, before the pass
    std::optional<RepaintRecorder> repaints;
};

TEST_F(TopologyMapRedraw, APassThatFindsTheSameNetworkKeepsEveryItemAndRepaintsNothing) {
    runPassAndRepaint();
    EXPECT_EQ(itemsNow(), items);
    EXPECT_TRUE(repaints->areas.isEmpty()) << repaints->areas.size() << " areas repainted";
    EXPECT_EQ(textsIn(view()->deviceItem(kAccess)), (QStringList{"SWITCH2", kAccess.text()}));
}

TEST_F(TopologyMapRedraw, APassRepaintsOnlyTheSwitchThatChanged) {
    // A new name, no wider than the MAC: no box moves or grows.
    settingsFile().writeString(Ini::System, kEdge.text(), "edge");
    const QRectF edge = view()->deviceItem(kEdge)->sceneBoundingRect().adjusted(-2, -2, 2, 2); // and antialiasing
    runPassAndRepaint();
    EXPECT_EQ(textsIn(view()->deviceItem(kEdge)), (QStringList{"edge", kEdge.text()}));
    EXPECT_EQ(itemsNow(), items); // its name text changed in place
    ASSERT_FALSE(repaints->areas.isEmpty());
    for (const QRectF &area : repaints->areas)
        EXPECT_TRUE(edge.contains(area)) << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
    EXPECT_EQ(view()->portTexts(), (QStringList{"6", "23", "12", "13", "4", "G1"}));
}

TEST_F(TopologyMapRedraw, APassRepaintsOnlyTheLinkWhosePortNumberChanged) {
    // The edge switch now numbers its ports by the identity map: its end of
    // the access link reads 2 instead of 13, and only that link is drawn
    // again; nothing moves, and the other links' numbers are not repainted.
    network.at(kEdge).with(0x0206, 0x0000);
    const QList<QRectF> before = view()->portNumberAreas();
    const QRectF link =
        (view()->deviceItem(kAccess)->sceneBoundingRect() | view()->deviceItem(kEdge)->sceneBoundingRect())
            .adjusted(-2, -2, 2, 2); // and antialiasing
    runPassAndRepaint();
    EXPECT_EQ(view()->portTexts(), (QStringList{"6", "23", "12", "2", "4", "G1"}));
    EXPECT_EQ(view()->portNumberAreas(), before);
    ASSERT_FALSE(repaints->areas.isEmpty());
    for (const QRectF &area : repaints->areas) {
        EXPECT_TRUE(link.contains(area)) << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
        for (const int other : {0, 1, 4, 5})
            EXPECT_FALSE(area.intersects(before[other])) << other;
    }
}

// What the view shows as the tooltip where the mouse rests on a scene point.
QString toolTipAt(TopologyView *view, const QPointF &scenePoint) {
    const QPoint at = view->mapFromScene(scenePoint);
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &help);
    const QString text = help.isAccepted() ? QToolTip::text() : QString(); // the last tip fades for a while
    QToolTip::hideText();
    return text;
}

// Each link names its ends and their ports where the mouse rests on it, a
// second cable says so; a box over the lines answers for itself, and away
// from every line and box nothing is shown.
TEST_F(TopologyMapGui, EachLinkShowsItsEndsAsItsTooltip) {
    network.addLink(kAccess, 20, kCore, 7); // a second cable: core's user port 8, access's 22
    runPass();
    const TopologyMap &drawn = view()->map();
    ASSERT_EQ(drawn.tree.connections.size(), 4);
    const QString redundant = QStringLiteral("\nRedundant link: a second cable between these devices");
    const QStringList expected{"core port 6 - SWITCH2 port 23", "core port 8 - SWITCH2 port 22" + redundant,
                               "SWITCH2 port 12 - SWITCH3 port 13", kUnmanaged.text() + " port 4 - core port G1"};
    QStringList shown;
    for (const TopologyLine &line : drawn.lines)
        shown << toolTipAt(view(), line.line.center());
    std::sort(shown.begin(), shown.end());
    QStringList sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(shown, sorted);

    EXPECT_EQ(toolTipAt(view(), view()->deviceItem(kCore)->sceneBoundingRect().center()),
              "core\n" + kCore.text() + "\nClick to select this switch");
    const QRectF scene = view()->scene()->sceneRect();
    EXPECT_EQ(toolTipAt(view(), QPointF(scene.left() + 2, scene.bottom() - 2)), QString());
}

// A second cable between two switches is drawn, answers for its tooltip
// and goes again with the pass that no longer finds it; each time only the
// part of the map around those two switches is repainted. A loop through
// all three keeps the legend as it is.
TEST(TopologyViewLinks, ASecondCableComesAndGoesRepaintingOnlyAroundItsEnds) {
    const MacAddress a = testMac("02:00:00:00:20:01"), b = testMac("02:00:00:00:20:02"),
                     c = testMac("02:00:00:00:20:03");
    const TopologyGraph single{
        {a, b, c}, {{b, 1, a, 2}, {c, 1, b, 3}, {c, 2, a, 3}}, {{a.text(), "a"}, {b.text(), "b"}}};
    TopologyGraph twice = single;
    twice.links.append({b, 4, a, 5});
    TopologyView view;
    view.resize(600, 500);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.showNetwork(single, a);
    QCoreApplication::processEvents();
    const QRectF ends =
        (view.deviceItem(a)->sceneBoundingRect() | view.deviceItem(b)->sceneBoundingRect()).adjusted(-2, -2, 2, 2);
    const auto inkAt = [&](const QPointF &scenePoint) {
        return view.viewport()->grab().toImage().pixelColor(view.mapFromScene(scenePoint)) != QColor(Qt::white);
    };
    RepaintRecorder repaints(&view);
    // Looked at before the pixels are: grabbing them repaints the whole view.
    QRectF repainted;
    const auto passRepaintsAroundTheEnds = [&](const TopologyGraph &graph) {
        repainted = QRectF();
        repaints.areas.clear();
        view.showNetwork(graph, a);
        QCoreApplication::processEvents();
        ASSERT_FALSE(repaints.areas.isEmpty());
        for (const QRectF &area : std::as_const(repaints.areas)) {
            repainted |= area;
            EXPECT_TRUE(ends.contains(area))
                << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
        }
    };

    passRepaintsAroundTheEnds(twice);
    ASSERT_EQ(view.map().lines.size(), 4);
    std::optional<QPointF> second;
    for (int index = 0; index < view.map().tree.connections.size(); ++index)
        if (view.map().tree.connections[index].role == TopologyLinkRole::Redundant)
            second = view.map().lines[index].line.center();
    ASSERT_TRUE(second);
    EXPECT_TRUE(repainted.contains(*second));
    EXPECT_EQ(toolTipAt(&view, *second), "a port 5 - b port 4\nRedundant link: a second cable between these devices");
    EXPECT_TRUE(inkAt(*second));

    passRepaintsAroundTheEnds(single);
    EXPECT_TRUE(repainted.contains(*second));
    EXPECT_EQ(toolTipAt(&view, *second), QString());
    EXPECT_FALSE(inkAt(*second));
}

TEST_F(TopologyMapGui, TheMapHangsFromTheWorkstationWhenASwitchNamesItsAdapter) {
    const MacAddress workstation = testMac("02:00:00:00:00:01");
    network.addLink(kEdge, 5, workstation, 0);
    const auto topToBottom = [&] {
        QList<MacAddress> devices{kCore, kAccess, kEdge, kUnmanaged, workstation};
        std::sort(devices.begin(), devices.end(), [&](const MacAddress &a, const MacAddress &b) {
            return view()->deviceItem(a)->sceneBoundingRect().top() < view()->deviceItem(b)->sceneBoundingRect().top();
        });
        return devices;
    };

    map()->setWorkstationMac(workstation);
    EXPECT_EQ(topToBottom(), (QList<MacAddress>{workstation, kEdge, kAccess, kCore, kUnmanaged}));
    map()->setWorkstationMac(std::nullopt); // from the top of the uplinks again
    EXPECT_EQ(topToBottom(), (QList<MacAddress>{kUnmanaged, kCore, kAccess, kEdge, workstation}));
}

TEST_F(TopologyMapGui, SavePictureWritesPngOrSvgByTheNameChosen) {
    QStringList offered;
    QString answer;
    setSaveFileHandler([&](const QString &start, const QString &filters) {
        offered << start << filters;
        return answer;
    });
    auto *save = namedChild<QPushButton>(map(), "topologySavePicture");

    answer = dir.file("network"); // no suffix: a PNG picture
    save->click();
    EXPECT_EQ(offered, (QStringList{dir.file("topology.png"), "PNG image (*.png);;SVG image (*.svg)"}));
    QImage png(dir.file("network.png"), "PNG");
    ASSERT_FALSE(png.isNull());
    // The whole map at 1:1: the scene's size, the highlighted box where core is.
    const QRectF drawn = view()->scene()->sceneRect();
    EXPECT_EQ(png.size(), QSize(int(std::ceil(drawn.width())), int(std::ceil(drawn.height()))));
    const auto pixelBeside = [&](const MacAddress &mac) { // inside the box, left of its texts
        const QRectF box = view()->deviceItem(mac)->sceneBoundingRect();
        return png.pixelColor((QPointF(box.left() + 4, box.center().y()) - drawn.topLeft()).toPoint());
    };
    EXPECT_EQ(pixelBeside(kCore), QColor(0xFF, 0xE9, 0xA8));
    EXPECT_EQ(pixelBeside(kAccess), QColor(0xEE, 0xF3, 0xFA));

    offered.clear();
    answer = dir.file("network.svg");
    save->click();
    EXPECT_EQ(offered.value(0), dir.file("network.png")); // the last picture's name first
    QFile svgFile(answer);
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    const QString svg = QString::fromUtf8(svgFile.readAll());
    for (const QString &text : {QStringLiteral("core"), kCore.text(), kUnmanaged.text(), QStringLiteral("SWITCH3")})
        EXPECT_TRUE(svg.contains(text)) << text.toStdString();
    EXPECT_TRUE(QSvgRenderer(answer).isValid());
    EXPECT_TRUE(boxes.shown().isEmpty());

    answer = dir.file("network.jpg");
    save->click();
    EXPECT_FALSE(QFile::exists(answer));
    ASSERT_EQ(boxes.texts(), QStringList{"The map can be saved as a PNG or an SVG picture: choose a name ending in "
                                         ".png or .svg instead of " +
                                         answer + "."});
    EXPECT_EQ(boxes.shown()[0].caption, "warning");

    boxes.clear();
    answer = dir.file("missing/network.png");
    save->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith("The picture was not saved: " + answer + " cannot be written ("))
        << boxes.shown()[0].text.toStdString();
    EXPECT_EQ(boxes.shown()[0].caption, "error");

    boxes.clear();
    answer.clear(); // cancelled
    save->click();
    EXPECT_TRUE(boxes.shown().isEmpty());
}

} // namespace
