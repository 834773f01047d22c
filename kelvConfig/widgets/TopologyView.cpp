#include "widgets/TopologyView.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

// What an item of the scene stands for: a switch's box carries its MAC.
enum ItemData { KindData = 0, MacData = 1 };
const QString SwitchKind = QStringLiteral("switch");

// The map is a drawing: the same light colours on every desktop theme and
// in the saved pictures.
const QColor Ink(0x20, 0x20, 0x20);
const QColor BoxLine(0x50, 0x5A, 0x64);
const QColor BoxFill(0xEE, 0xF3, 0xFA);
const QColor SelectedLine(0xC0, 0x78, 0x00);
const QColor SelectedFill(0xFF, 0xE9, 0xA8);
const QColor NeighbourLine(0x80, 0x80, 0x80);
const QColor SecondPath(0xC8, 0x1E, 0x1E);

constexpr qreal HorizontalPadding = 10;
constexpr qreal VerticalPadding = 5;
constexpr qreal LongestName = 240; // longer names are elided; the tooltip has them whole
constexpr qreal SceneMargin = 20;
constexpr qreal MinimumZoom = 0.05;
constexpr qreal MaximumZoom = 4;
constexpr qreal ZoomStep = 1.25;

QFont boldFont(QFont font) {
    font.setBold(true);
    return font;
}

QFont smallFont(QFont font) {
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::max(6.0, font.pointSizeF() - 1));
    return font;
}

QString titleOf(const TopologyDevice &device) { return device.name.isEmpty() ? device.mac.text() : device.name; }

QPen linePen(TopologyLinkRole role) {
    if (role == TopologyLinkRole::Tree)
        return QPen(BoxLine, 1.5);
    return QPen(SecondPath, 1.5, Qt::DashLine);
}

// A text centred on a point, as a child of `parent` (or of the scene).
QGraphicsSimpleTextItem *centredText(const QString &text, const QFont &font, const QPointF &centre,
                                     QGraphicsItem *parent) {
    auto *item = new QGraphicsSimpleTextItem(text, parent);
    item->setFont(font);
    item->setBrush(Ink);
    const QRectF bounds = item->boundingRect();
    item->setPos(centre - bounds.center());
    return item;
}

} // namespace

TopologyView::TopologyView(QWidget *parent) : QGraphicsView(parent) {
    setObjectName(QStringLiteral("topologyView"));
    setAccessibleName(QStringLiteral("Topology map"));
    setScene(new QGraphicsScene(this));
    scene()->setBackgroundBrush(Qt::white);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
}

TopologyLayoutOptions TopologyView::layoutOptions(const TopologyGraph &graph) const {
    const QFontMetricsF plain(font()), strong(boldFont(font())), small(smallFont(font()));
    qreal switchText = plain.horizontalAdvance(QStringLiteral("00:00:00:00:00:00"));
    qreal neighbourText = switchText;
    bool namedNeighbour = false;
    for (const MacAddress &mac : graph.switches)
        switchText = std::max({switchText, plain.horizontalAdvance(mac.text()),
                               std::min(LongestName, strong.horizontalAdvance(graph.names.value(mac.text())))});
    for (const TopologyLink &link : graph.links)
        for (const MacAddress &mac : {link.down, link.up}) {
            if (graph.switches.contains(mac))
                continue;
            const QString name = graph.names.value(mac.text());
            namedNeighbour = namedNeighbour || !name.isEmpty();
            neighbourText = std::max({neighbourText, plain.horizontalAdvance(mac.text()),
                                      std::min(LongestName, strong.horizontalAdvance(name))});
        }
    const qreal twoLines = plain.height() + strong.height();
    TopologyLayoutOptions options;
    options.switchBox =
        QSizeF(std::ceil(switchText + 2 * HorizontalPadding), std::ceil(twoLines + 2 * VerticalPadding));
    // An ellipse holds its text in the rectangle inscribed in it, 1/sqrt(2) of its size.
    const qreal neighbourLines = namedNeighbour ? twoLines : plain.height();
    options.neighbourBox =
        QSizeF(std::ceil(neighbourText * 1.42 + HorizontalPadding), std::ceil(neighbourLines * 1.42 + VerticalPadding));
    const qreal widest =
        std::max(small.horizontalAdvance(QStringLiteral("26")), small.horizontalAdvance(QStringLiteral("G2")));
    options.portLabel = QSizeF(std::ceil(widest + 6), std::ceil(small.height()));
    options.parallelGap = options.portLabel.width() + 4;
    options.rowGap = std::max(options.rowGap, 4 * options.portLabel.height());
    return options;
}

void TopologyView::showNetwork(const TopologyGraph &graph, const MacAddress &selected,
                               const std::optional<MacAddress> &top) {
    // The scene point at the middle of the view, as exactly as the scroll
    // bars allow (a point of the viewport would drift by a pixel each time).
    const QPointF lookingAt = mapToScene(viewport()->rect()).boundingRect().center();
    selected_ = selected;
    TopologyLayoutOptions options = layoutOptions(graph);
    options.top = top;
    portLabel_ = options.portLabel;
    map_ = layOutTopology(graph, options);

    // One repaint for the whole change: no frame shows a half-built map.
    viewport()->setUpdatesEnabled(false);
    scene()->clear();
    deviceItems_.clear();
    portItems_.clear();
    for (int device = 0; device < map_.tree.devices.size(); ++device)
        addDevice(device);
    for (int connection = 0; connection < map_.tree.connections.size(); ++connection)
        addConnection(connection);
    QRectF drawn = map_.bounds;
    if (map_.tree.devices.isEmpty()) {
        QGraphicsItem *empty =
            centredText(QStringLiteral("No switch has been discovered."), font(), QPointF(), nullptr);
        scene()->addItem(empty);
        drawn = empty->sceneBoundingRect();
    } else {
        drawn |= addLegend();
    }
    scene()->setSceneRect(drawn.adjusted(-SceneMargin, -SceneMargin, SceneMargin, SceneMargin));
    if (!fitted_ && !map_.tree.devices.isEmpty()) {
        fitToView();
        fitted_ = true;
    } else {
        centerOn(lookingAt);
    }

    int switches = 0;
    for (const TopologyDevice &device : map_.tree.devices)
        switches += device.isSwitch;
    int secondPaths = 0;
    for (const TopologyConnection &connection : map_.tree.connections)
        secondPaths += connection.role != TopologyLinkRole::Tree;
    setAccessibleDescription(QStringLiteral("%1 switches, %2 other devices, %3 links, %4 of them second paths")
                                 .arg(switches)
                                 .arg(map_.tree.devices.size() - switches)
                                 .arg(map_.tree.connections.size())
                                 .arg(secondPaths));
    viewport()->setUpdatesEnabled(true);
}

void TopologyView::addDevice(int index) {
    const TopologyDevice &device = map_.tree.devices[index];
    const QRectF &box = map_.boxes[index];
    QAbstractGraphicsShapeItem *shape;
    QString toolTip = device.name.isEmpty() ? device.mac.text() : device.name + QLatin1Char('\n') + device.mac.text();
    if (device.isSwitch) {
        shape = new QGraphicsRectItem(box);
        shape->setData(KindData, SwitchKind);
        shape->setData(MacData, device.mac.text());
        toolTip += QStringLiteral("\nClick to select this switch");
    } else {
        shape = new QGraphicsEllipseItem(box);
        shape->setPen(QPen(NeighbourLine, 1));
        shape->setBrush(Qt::white);
        toolTip += QStringLiteral("\nSeen only as a neighbour: it does not answer hellos");
    }
    shape->setZValue(2); // over the lines that end at it
    shape->setToolTip(toolTip);
    scene()->addItem(shape);
    deviceItems_.append(shape);
    if (device.isSwitch)
        paintSelection(shape, device.mac == selected_);

    const QFontMetricsF strong(boldFont(font()));
    const QString name = strong.elidedText(device.name, Qt::ElideRight, LongestName);
    if (device.name.isEmpty()) {
        centredText(device.mac.text(), font(), box.center(), shape);
    } else {
        const qreal nameHeight = strong.height(), macHeight = QFontMetricsF(font()).height();
        const qreal top = box.center().y() - (nameHeight + macHeight) / 2;
        centredText(name, boldFont(font()), QPointF(box.center().x(), top + nameHeight / 2), shape);
        centredText(device.mac.text(), font(), QPointF(box.center().x(), top + nameHeight + macHeight / 2), shape);
    }
}

void TopologyView::addConnection(int index) {
    const TopologyConnection &connection = map_.tree.connections[index];
    const TopologyLine &line = map_.lines[index];
    auto *item = scene()->addLine(line.line, linePen(connection.role));
    item->setZValue(0);
    const TopologyDevice &upper = map_.tree.devices[connection.upper], &lower = map_.tree.devices[connection.lower];
    const QString upperPort = portTextAt(upper, connection.upperPort);
    const QString lowerPort = portTextAt(lower, connection.lowerPort);
    QString toolTip =
        QStringLiteral("%1 port %2 - %3 port %4").arg(titleOf(upper), upperPort, titleOf(lower), lowerPort);
    if (connection.role == TopologyLinkRole::Loop)
        toolTip += QStringLiteral("\nLoop: a second path between these devices");
    else if (connection.role == TopologyLinkRole::Redundant)
        toolTip += QStringLiteral("\nRedundant link: a second cable between these devices");
    item->setToolTip(toolTip);
    addPortNumber(upperPort, line.upperPortAt);
    addPortNumber(lowerPort, line.lowerPortAt);
}

// On a white patch, so that the number reads over its line.
void TopologyView::addPortNumber(const QString &port, const QPointF &centre) {
    const QRectF area(centre - QPointF(portLabel_.width() / 2, portLabel_.height() / 2), portLabel_);
    auto *patch = scene()->addRect(area, Qt::NoPen, QBrush(Qt::white));
    patch->setZValue(1);
    centredText(port, smallFont(font()), centre, patch);
    portItems_.append(patch);
}

// Above the map's top left corner: what the line styles and shapes mean,
// for the kinds the map holds.
QRectF TopologyView::addLegend() {
    struct Entry {
        QString text;
        std::function<QGraphicsItem *(const QRectF &sample)> sample;
    };
    QList<Entry> entries{{QStringLiteral("link, with the port number at each end"), [this](const QRectF &sample) {
                              return scene()->addLine(
                                  QLineF(sample.left(), sample.center().y(), sample.right(), sample.center().y()),
                                  linePen(TopologyLinkRole::Tree));
                          }}};
    bool secondPath = false, neighbour = false;
    for (const TopologyConnection &connection : map_.tree.connections)
        secondPath = secondPath || connection.role != TopologyLinkRole::Tree;
    for (const TopologyDevice &device : map_.tree.devices)
        neighbour = neighbour || !device.isSwitch;
    if (secondPath)
        entries.append({QStringLiteral("second path: loop or redundant link"), [this](const QRectF &sample) {
                            return scene()->addLine(
                                QLineF(sample.left(), sample.center().y(), sample.right(), sample.center().y()),
                                linePen(TopologyLinkRole::Loop));
                        }});
    if (neighbour)
        entries.append({QStringLiteral("device that does not answer hellos"), [this](const QRectF &sample) {
                            return scene()->addEllipse(sample.adjusted(6, 0, -6, 0), QPen(NeighbourLine, 1),
                                                       QBrush(Qt::white));
                        }});

    const QFontMetricsF metrics(font());
    const qreal lineHeight = metrics.height() + 4, sampleWidth = 40;
    QPointF at(map_.bounds.left(), map_.bounds.top() - qreal(entries.size() + 1) * lineHeight);
    QRectF legend(at, QSizeF(0, 0));
    for (const Entry &entry : entries) {
        const QRectF sample(at, QSizeF(sampleWidth, metrics.height()));
        legend |= entry.sample(sample)->sceneBoundingRect();
        auto *text = scene()->addSimpleText(entry.text, font());
        text->setBrush(Ink);
        text->setPos(at + QPointF(sampleWidth + 8, 0));
        legend |= text->sceneBoundingRect();
        at.ry() += lineHeight;
    }
    return legend;
}

void TopologyView::paintSelection(QGraphicsItem *item, bool selected) const {
    auto *shape = static_cast<QAbstractGraphicsShapeItem *>(item);
    shape->setPen(selected ? QPen(SelectedLine, 3) : QPen(BoxLine, 1));
    shape->setBrush(selected ? SelectedFill : BoxFill);
}

void TopologyView::setSelectedSwitch(const MacAddress &mac) {
    selected_ = mac;
    for (int device = 0; device < deviceItems_.size(); ++device)
        if (map_.tree.devices[device].isSwitch)
            paintSelection(deviceItems_[device], map_.tree.devices[device].mac == mac);
}

QGraphicsItem *TopologyView::deviceItem(const MacAddress &mac) const {
    const int index = map_.tree.indexOf(mac);
    return index < 0 ? nullptr : deviceItems_.value(index);
}

QStringList TopologyView::portTexts() const {
    QStringList texts;
    for (QGraphicsItem *patch : portItems_)
        for (QGraphicsItem *child : patch->childItems())
            if (auto *text = qgraphicsitem_cast<QGraphicsSimpleTextItem *>(child))
                texts << text->text();
    return texts;
}

qreal TopologyView::zoom() const { return transform().m11(); }

void TopologyView::setZoom(qreal zoom) {
    const qreal bounded = std::clamp(zoom, MinimumZoom, MaximumZoom);
    setTransform(QTransform::fromScale(bounded, bounded));
}

void TopologyView::zoomIn() { setZoom(zoom() * ZoomStep); }

void TopologyView::zoomOut() { setZoom(zoom() / ZoomStep); }

void TopologyView::fitToView() {
    const QRectF drawn = sceneRect();
    if (drawn.isEmpty())
        return;
    const QSizeF room = viewport()->size();
    setZoom(std::min({qreal(1), room.width() / drawn.width(), room.height() / drawn.height()}));
    centerOn(drawn.center());
}

std::optional<MacAddress> TopologyView::switchAt(const QPoint &viewPosition) const {
    for (QGraphicsItem *item : items(viewPosition)) {
        const QGraphicsItem *top = item->topLevelItem();
        if (top->data(KindData).toString() == SwitchKind)
            return MacAddress::fromText(top->data(MacData).toString());
    }
    return std::nullopt;
}

void TopologyView::mousePressEvent(QMouseEvent *event) {
    pressedAt_ = event->position().toPoint();
    pressedSwitch_ = event->button() == Qt::LeftButton ? switchAt(pressedAt_) : std::nullopt;
    QGraphicsView::mousePressEvent(event);
}

// A click, not a drag: released on the switch it was pressed on, without
// moving as far as a drag starts.
void TopologyView::mouseReleaseEvent(QMouseEvent *event) {
    QGraphicsView::mouseReleaseEvent(event);
    const std::optional<MacAddress> pressed = std::exchange(pressedSwitch_, std::nullopt);
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && pressed &&
        (at - pressedAt_).manhattanLength() < QApplication::startDragDistance() && switchAt(at) == pressed)
        emit switchClicked(*pressed);
}

void TopologyView::wheelEvent(QWheelEvent *event) {
    const int steps = event->angleDelta().y();
    if (steps == 0) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setZoom(zoom() * std::pow(ZoomStep, steps / 120.0));
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    event->accept();
}
