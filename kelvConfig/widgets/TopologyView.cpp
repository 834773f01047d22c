#include "widgets/TopologyView.h"

#include "widgets/MapText.h"
#include "widgets/TextShapes.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QHelpEvent>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QMouseEvent>
#include <QSet>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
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

// Made once: a line compared with its pen on every pass finds the same pen at once.
const QPen &linePen(TopologyLinkRole role) {
    static const QPen tree(BoxLine, 1.5), secondPath(SecondPath, 1.5, Qt::DashLine);
    return role == TopologyLinkRole::Tree ? tree : secondPath;
}

// The setters of a graphics item repaint it even when nothing changes:
// these only set what differs.
void setToolTipIfOther(QGraphicsItem *item, const QString &toolTip) {
    if (item->toolTip() != toolTip)
        item->setToolTip(toolTip);
}
void setPosIfOther(QGraphicsItem *item, const QPointF &pos) {
    if (item->pos() != pos)
        item->setPos(pos);
}
template <typename Item>
void setRectIfOther(Item *item, const QRectF &rect) {
    if (item->rect() != rect)
        item->setRect(rect);
}
void setPenIfOther(QAbstractGraphicsShapeItem *item, const QPen &pen) {
    if (item->pen() != pen)
        item->setPen(pen);
}

// A text centred on a point, as a child of `parent` (or of the scene).
MapText *centredText(const QString &text, const QFont &font, const ShapedLine &shaped, const QPointF &centre,
                     QGraphicsItem *parent) {
    auto *item = new MapText(text, font, shaped, Ink, parent);
    item->setPos(centre - item->boundingRect().center());
    return item;
}

} // namespace

// An item that paints many small parts of the map itself, each in a slot
// the view keeps by number; a removed part's slot takes the next new one.
class MapLayer : public QGraphicsItem {
public:
    explicit MapLayer(qreal z) {
        setZValue(z);
        setAcceptedMouseButtons(Qt::NoButton);
        setFlag(ItemUsesExtendedStyleOption); // the exposed part, for painting only the parts in it
    }
    // Bounds that hold wherever a part goes: a part placed, moved or
    // removed repaints its own area, never the whole layer.
    QRectF boundingRect() const override { return QRectF(-1e7, -1e7, 2e7, 2e7); }

protected:
    template <typename Part>
    int takeSlot(QList<Part> &parts) {
        if (free_.isEmpty()) {
            parts.append(Part());
            return int(parts.size()) - 1;
        }
        return free_.takeLast();
    }
    template <typename Part>
    void freeSlot(QList<Part> &parts, int slot) {
        parts[slot] = {};
        free_.append(slot);
    }

private:
    QList<int> free_; // slots of removed parts
};

// Every port number of the map, each on its white patch so that it reads
// over its line, in one item over the lines and under the boxes. A map has
// four times as many port numbers as switches: as items of their own they
// cost the view more to find, order and set up for painting than their
// patches cost to fill. A patch is repainted alone when it changes; equal
// numbers share one shape.
class PortNumberLayer : public MapLayer {
public:
    explicit PortNumberLayer(const QFont &font) : MapLayer(1), font_(font) {}

    int add(const QString &number, const QRectF &area) {
        const int slot = takeSlot(patches_);
        patches_[slot] = {area, number, textShape(number, font_), {}, true};
        placeText(patches_[slot]);
        update(area);
        return slot;
    }
    void set(int slot, const QString &number, const QRectF &area) {
        Patch &patch = patches_[slot];
        if (patch.number == number && patch.area == area)
            return;
        update(patch.area);
        if (patch.number != number) {
            patch.number = number;
            patch.shape = textShape(number, font_);
        }
        patch.area = area;
        placeText(patch);
        update(area);
    }
    void remove(int slot) {
        update(patches_[slot].area);
        freeSlot(patches_, slot);
    }
    const QString &number(int slot) const { return patches_[slot].number; }
    QRectF area(int slot) const { return patches_[slot].area; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *) override {
        const QRectF exposed = option->exposedRect;
        const Patch *first = nullptr;
        for (const Patch &patch : patches_)
            if (patch.used) {
                first = &patch;
                break;
            }
        if (!first || !readableAt(painter, option, first->area.height()))
            return;
        // A patch on white needs no smoothed edges; a smoothed fill costs
        // several times a plain one.
        const bool smoothed = painter->testRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setFont(font_);
        painter->setPen(Ink);
        for (const Patch &patch : patches_) {
            if (!patch.used || !patch.area.intersects(exposed))
                continue;
            painter->fillRect(patch.area, Qt::white);
            painter->drawStaticText(patch.textAt, patch.shape);
        }
        painter->setRenderHint(QPainter::Antialiasing, smoothed); // the view keeps no painter state between items
    }

private:
    struct Patch {
        QRectF area;
        QString number;
        QStaticText shape;
        QPointF textAt; // its shape's top left corner, centred in the patch
        bool used = false;
    };
    // Where its text goes, worked out when it is set rather than at every paint.
    static void placeText(Patch &patch) {
        const QSizeF size = patch.shape.size();
        patch.textAt = patch.area.center() - QPointF(size.width(), size.height()) / 2;
    }
    QList<Patch> patches_;
    QFont font_;
};

// What a connection's tooltip names: its ends, their ports and its role.
struct LinkLabel {
    QString upperTitle, upperPort, lowerTitle, lowerPort;
    TopologyLinkRole role = TopologyLinkRole::Tree;

    QString toolTip() const {
        QString text = QStringLiteral("%1 port %2 - %3 port %4").arg(upperTitle, upperPort, lowerTitle, lowerPort);
        if (role == TopologyLinkRole::Loop)
            text += QStringLiteral("\nLoop: a second path between these devices");
        else if (role == TopologyLinkRole::Redundant)
            text += QStringLiteral("\nRedundant link: a second cable between these devices");
        return text;
    }
};

// Every connection's line, in one item under the port numbers: a map has
// four lines for each switch, and as items of their own they cost the view
// about a tenth of painting the map to find, order and set up. A line is
// bounded by its ends and its pen, and repainted alone when it changes; it
// answers for its tooltip where its stroke is, as a line item of the same
// pen would.
class LinkLayer : public MapLayer {
public:
    LinkLayer() : MapLayer(0) {}

    // `pen` outlives the layer (linePen()).
    int add(const QLineF &line, const QPen &pen) {
        const int slot = takeSlot(links_);
        links_[slot] = {line, &pen, {}, true};
        update(bounds(links_[slot]));
        return slot;
    }
    void setLine(int slot, const QLineF &line) {
        Link &link = links_[slot];
        if (link.line == line)
            return;
        update(bounds(link));
        link.line = line;
        update(bounds(link));
    }
    void setPen(int slot, const QPen &pen) {
        Link &link = links_[slot];
        if (link.pen == &pen)
            return;
        update(bounds(link));
        link.pen = &pen;
        update(bounds(link));
    }
    // Its tooltip is written only when the mouse rests on the line, and
    // setting what it names repaints nothing.
    void setLabel(int slot, LinkLabel label) { links_[slot].label = std::move(label); }
    void remove(int slot) {
        update(bounds(links_[slot]));
        freeSlot(links_, slot);
    }

    // The tooltip of the uppermost line whose stroke meets `area` (empty when none does).
    QString toolTipAt(const QRectF &area) const {
        const QPolygonF place(area);
        const Link *found = nullptr;
        for (const Link &link : links_)
            if (link.used && bounds(link).intersects(area) && stroke(link).intersects(place))
                found = &link;
        return found ? found->label.toolTip() : QString();
    }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *) override {
        const QRectF exposed = option->exposedRect;
        const QPen *pen = nullptr;
        for (const Link &link : links_) {
            if (!link.used || !bounds(link).intersects(exposed))
                continue;
            if (link.pen != pen) {
                pen = link.pen;
                painter->setPen(*pen);
            }
            painter->drawLine(link.line);
        }
    }

private:
    struct Link {
        QLineF line;
        const QPen *pen = nullptr;
        LinkLabel label;
        bool used = false;
    };
    static QRectF bounds(const Link &link) {
        const qreal margin = link.pen->widthF();
        return QRectF(link.line.p1(), link.line.p2()).normalized().adjusted(-margin, -margin, margin, margin);
    }
    // The area the pen strokes: as wide as the pen, its square caps half as
    // far again past each end.
    static QPolygonF stroke(const Link &link) {
        const qreal half = link.pen->widthF() / 2;
        const qreal length = link.line.length();
        const QPointF along = length > 0 ? (link.line.p2() - link.line.p1()) * (half / length) : QPointF(half, 0);
        const QPointF across(-along.y(), along.x());
        const QPointF start = link.line.p1() - along, end = link.line.p2() + along;
        return QPolygonF({start + across, end + across, end - across, start - across});
    }

    QList<Link> links_;
};

TopologyView::TopologyView(QWidget *parent) : QGraphicsView(parent) {
    setObjectName(QStringLiteral("topologyView"));
    setAccessibleName(QStringLiteral("Topology map"));
    setScene(new QGraphicsScene(this));
    scene()->setBackgroundBrush(Qt::white);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    // One rectangle around what changed: collecting a region of many small
    // rectangles costs more than painting their bounds.
    setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
    // Every item of the map sets what it paints with and leaves the painter
    // as it found it otherwise: a saved and restored state per item is
    // about a tenth of painting a whole map.
    setOptimizationFlag(QGraphicsView::DontSavePainterState);
    // The scene's white background covers every part of the view it
    // repaints: filling it with the palette first would paint it twice.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

const ShapedLine &TopologyView::shaped(const QString &text, bool bold) const {
    if (shapesFont_ != font()) {
        shapesFont_ = font();
        shapes_[0].clear();
        shapes_[1].clear();
    }
    QHash<QString, ShapedLine> &shapes = shapes_[bold];
    auto known = shapes.constFind(text);
    if (known == shapes.constEnd())
        known = shapes.insert(text, shapeLine(text, bold ? boldFont(font()) : font()));
    return *known;
}

qreal TopologyView::textWidth(const QString &text, bool bold) const { return shaped(text, bold).size.width(); }

TopologyLayoutOptions TopologyView::layoutOptions(const TopologyGraph &graph) const {
    const QFontMetricsF plain(font()), strong(boldFont(font())), small(smallFont(font()));
    qreal switchText = textWidth(QStringLiteral("00:00:00:00:00:00"), false);
    qreal neighbourText = switchText;
    bool namedNeighbour = false;
    const QSet<MacAddress> switches(graph.switches.begin(), graph.switches.end());
    for (const MacAddress &mac : graph.switches) {
        const QString macText = mac.text();
        switchText = std::max({switchText, textWidth(macText, false),
                               std::min(LongestName, textWidth(graph.names.value(macText), true))});
    }
    for (const TopologyLink &link : graph.links)
        for (const MacAddress &mac : {link.down, link.up}) {
            if (switches.contains(mac))
                continue;
            const QString macText = mac.text();
            const QString name = graph.names.value(macText);
            namedNeighbour = namedNeighbour || !name.isEmpty();
            neighbourText =
                std::max({neighbourText, textWidth(macText, false), std::min(LongestName, textWidth(name, true))});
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
    if (drawn_ && drawn_->graph == graph && drawn_->top == top && drawn_->font == font()) {
        setSelectedSwitch(selected); // the same map: at most another highlight
        return;
    }
    // The scene point at the middle of the view, as exactly as the scroll
    // bars allow (a point of the viewport would drift by a pixel each time).
    const QPointF lookingAt = mapToScene(viewport()->rect()).boundingRect().center();
    selected_ = selected;
    TopologyLayoutOptions options = layoutOptions(graph);
    options.top = top;
    if (drawn_ && drawn_->font != font())
        dropAllItems(); // every text changes size
    portLabel_ = options.portLabel;
    map_ = layOutTopology(graph, options);
    drawn_ = Drawn{graph, top, font()};
    ++pass_;

    // The scene is repainted once the changes are all made, on the next turn
    // of the event loop: no frame shows a half-built map.
    drawDevices();
    drawConnections();
    QRectF drawn = map_.bounds;
    if (map_.tree.devices.isEmpty()) {
        if (!emptyNote_) {
            const QString note = QStringLiteral("No switch has been discovered.");
            emptyNote_ = centredText(note, font(), shapeLine(note, font()), QPointF(), nullptr);
            scene()->addItem(emptyNote_);
        }
        drawn = emptyNote_->sceneBoundingRect();
    } else {
        delete std::exchange(emptyNote_, nullptr);
    }
    drawLegend();
    if (!map_.tree.devices.isEmpty())
        drawn |= legendBounds_;
    const QRectF sceneArea = drawn.adjusted(-SceneMargin, -SceneMargin, SceneMargin, SceneMargin);
    // Compared with the area last set: before one is set, the scene would
    // measure every item for its own.
    if (sceneArea != sceneArea_) {
        scene()->setSceneRect(sceneArea);
        sceneArea_ = sceneArea;
    }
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
}

void TopologyView::deleteItems(const DrawnDevice &drawn) { delete drawn.shape; }

void TopologyView::deleteItems(const DrawnConnection &drawn) {
    if (drawn.line >= 0)
        links_->remove(drawn.line);
    for (const int port : {drawn.upperPort, drawn.lowerPort})
        if (port >= 0)
            portNumbers_->remove(port);
}

void TopologyView::dropAllItems() {
    for (const DrawnDevice &device : std::as_const(devices_))
        deleteItems(device);
    for (const DrawnConnection &connection : std::as_const(connections_))
        deleteItems(connection);
    qDeleteAll(legend_);
    delete std::exchange(emptyNote_, nullptr);
    delete std::exchange(portNumbers_, nullptr);
    delete std::exchange(links_, nullptr);
    devices_.clear();
    connections_.clear();
    legend_.clear();
    legendLook_.reset();
    deviceItems_.clear();
    portItems_.clear();
}

// What the last map held and this one does not: left unmarked by this map.
template <typename Key, typename Kept>
void TopologyView::dropUnmarked(QHash<Key, Kept> &kept) {
    for (auto item = kept.begin(); item != kept.end();)
        if (item->pass != pass_) {
            deleteItems(*item);
            item = kept.erase(item);
        } else {
            ++item;
        }
}

// Brings the items of every device on the map up to date, making those of
// new devices and removing those of devices no longer on it. The last
// map's are updated where they are kept and marked with this map's number.
void TopologyView::drawDevices() {
    const QFont bold = boldFont(font());
    const TextLook look{bold, QFontMetricsF(bold).height(), QFontMetricsF(font()).height()};
    deviceItems_.clear();
    deviceItems_.reserve(map_.tree.devices.size());
    for (int index = 0; index < map_.tree.devices.size(); ++index) {
        DrawnDevice &drawn = devices_[map_.tree.devices[index].mac];
        drawDevice(index, drawn, look);
        drawn.pass = pass_;
        deviceItems_.append(drawn.shape);
    }
    dropUnmarked(devices_);
}

void TopologyView::drawConnections() {
    // A device's title once, not once for each of its connections.
    QList<QString> titles;
    titles.reserve(map_.tree.devices.size());
    for (const TopologyDevice &device : map_.tree.devices)
        titles.append(titleOf(device));
    portItems_.clear();
    portItems_.reserve(2 * map_.tree.connections.size());
    for (int index = 0; index < map_.tree.connections.size(); ++index) {
        const TopologyConnection &connection = map_.tree.connections[index];
        ConnectionEnds ends{map_.tree.devices[connection.upper].mac, map_.tree.devices[connection.lower].mac,
                            connection.upperPort, connection.lowerPort};
        if (std::pair(ends.second.bytes, ends.secondPort) < std::pair(ends.first.bytes, ends.firstPort)) {
            std::swap(ends.first, ends.second);
            std::swap(ends.firstPort, ends.secondPort);
        }
        DrawnConnection &drawn = connections_[ends];
        drawConnection(index, drawn, titles);
        drawn.pass = pass_;
        portItems_ << drawn.upperPort << drawn.lowerPort;
    }
    dropUnmarked(connections_);
}

void TopologyView::drawDevice(int index, DrawnDevice &drawn, const TextLook &look) {
    const TopologyDevice &device = map_.tree.devices[index];
    const QRectF &box = map_.boxes[index];
    if (drawn.shape && drawn.isSwitch != device.isSwitch) {
        deleteItems(drawn); // now a switch, or no longer one: another shape
        drawn = {};
    }
    const bool fresh = !drawn.shape;
    if (fresh) {
        drawn.isSwitch = device.isSwitch;
        if (device.isSwitch) {
            drawn.shape = new QGraphicsRectItem(box);
            drawn.shape->setData(KindData, SwitchKind);
            drawn.shape->setData(MacData, device.mac.text());
        } else {
            drawn.shape = new QGraphicsEllipseItem(box);
            drawn.shape->setPen(QPen(NeighbourLine, 1));
            drawn.shape->setBrush(Qt::white);
        }
        drawn.shape->setZValue(2); // over the lines that end at it
    } else if (device.isSwitch) {
        setRectIfOther(static_cast<QGraphicsRectItem *>(drawn.shape), box);
    } else {
        setRectIfOther(static_cast<QGraphicsEllipseItem *>(drawn.shape), box);
    }
    if (fresh || drawn.named != device.name) {
        QString toolTip =
            device.name.isEmpty() ? device.mac.text() : device.name + QLatin1Char('\n') + device.mac.text();
        toolTip += device.isSwitch ? QStringLiteral("\nClick to select this switch")
                                   : QStringLiteral("\nSeen only as a neighbour: it does not answer hellos");
        setToolTipIfOther(drawn.shape, toolTip);
        drawn.named = device.name;
    }
    if (device.isSwitch)
        paintSelection(drawn.shape, device.mac == selected_);

    // Name over MAC, or the MAC alone, centred in the box. Texts are made
    // where they stay: one moved before its first painting is repainted
    // with the next change anywhere on the map.
    const qreal nameHeight = look.nameHeight, macHeight = look.macHeight;
    const qreal top = box.center().y() - (nameHeight + macHeight) / 2;
    const QPointF nameAt(box.center().x(), top + nameHeight / 2);
    const QPointF macAt =
        device.name.isEmpty() ? box.center() : QPointF(box.center().x(), top + nameHeight + macHeight / 2);
    const auto place = [&](MapText *&text, const QString &shown, bool bold, const QPointF &at) {
        if (!text) {
            text = centredText(shown, bold ? look.bold : font(), shaped(shown, bold), at, drawn.shape);
            return;
        }
        if (text->text() != shown)
            text->setText(shown, shaped(shown, bold));
        setPosIfOther(text, at - text->boundingRect().center());
    };
    if (device.name.isEmpty())
        delete std::exchange(drawn.name, nullptr);
    else
        place(drawn.name,
              textWidth(device.name, true) <= LongestName
                  ? device.name
                  : QFontMetricsF(look.bold).elidedText(device.name, Qt::ElideRight, LongestName),
              true, nameAt);
    place(drawn.mac, device.mac.text(), false, macAt);
    if (!drawn.shape->scene())
        scene()->addItem(drawn.shape); // with its texts: the scene takes them in once
}

void TopologyView::drawConnection(int index, DrawnConnection &drawn, const QList<QString> &titles) {
    const TopologyConnection &connection = map_.tree.connections[index];
    const TopologyLine &line = map_.lines[index];
    if (!links_) {
        links_ = new LinkLayer;
        scene()->addItem(links_);
    }
    if (drawn.line < 0)
        drawn.line = links_->add(line.line, linePen(connection.role));
    links_->setLine(drawn.line, line.line);
    links_->setPen(drawn.line, linePen(connection.role));
    const TopologyDevice &upper = map_.tree.devices[connection.upper], &lower = map_.tree.devices[connection.lower];
    const QString upperPort = portTextAt(upper, connection.upperPort);
    const QString lowerPort = portTextAt(lower, connection.lowerPort);
    links_->setLabel(drawn.line,
                     {titles[connection.upper], upperPort, titles[connection.lower], lowerPort, connection.role});
    drawPortNumber(upperPort, line.upperPortAt, drawn.upperPort);
    drawPortNumber(lowerPort, line.lowerPortAt, drawn.lowerPort);
}

void TopologyView::drawPortNumber(const QString &port, const QPointF &centre, int &number) {
    const QRectF area(centre - QPointF(portLabel_.width() / 2, portLabel_.height() / 2), portLabel_);
    if (!portNumbers_) {
        portNumbers_ = new PortNumberLayer(smallFont(font()));
        scene()->addItem(portNumbers_);
    }
    if (number < 0)
        number = portNumbers_->add(port, area);
    else
        portNumbers_->set(number, port, area);
}

// Above the map's top left corner: what the line styles and shapes mean,
// for the kinds the map holds. Made again only when its place or its kinds change.
void TopologyView::drawLegend() {
    bool secondPath = false, neighbour = false;
    for (const TopologyConnection &connection : map_.tree.connections)
        secondPath = secondPath || connection.role != TopologyLinkRole::Tree;
    for (const TopologyDevice &device : map_.tree.devices)
        neighbour = neighbour || !device.isSwitch;
    const bool shown = !map_.tree.devices.isEmpty();
    const int kinds = 1 + secondPath + neighbour;
    const QFontMetricsF metrics(font());
    const qreal lineHeight = metrics.height() + 4, sampleWidth = 40;
    QPointF at(map_.bounds.left(), map_.bounds.top() - qreal(kinds + 1) * lineHeight);
    const std::optional<std::pair<QPointF, int>> look =
        shown ? std::optional(std::pair(at, int(secondPath) | int(neighbour) << 1)) : std::nullopt;
    if (look == legendLook_)
        return;
    legendLook_ = look;
    qDeleteAll(legend_);
    legend_.clear();
    legendBounds_ = QRectF();
    if (!shown)
        return;

    struct Entry {
        QString text;
        std::function<QGraphicsItem *(const QRectF &sample)> sample;
    };
    QList<Entry> entries{{QStringLiteral("link, with the port number at each end"), [this](const QRectF &sample) {
                              return scene()->addLine(
                                  QLineF(sample.left(), sample.center().y(), sample.right(), sample.center().y()),
                                  linePen(TopologyLinkRole::Tree));
                          }}};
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
    QRectF legend(at, QSizeF(0, 0));
    for (const Entry &entry : entries) {
        const QRectF sample(at, QSizeF(sampleWidth, metrics.height()));
        QGraphicsItem *drawnSample = entry.sample(sample);
        legend |= drawnSample->sceneBoundingRect();
        auto *text = scene()->addSimpleText(entry.text, font());
        text->setBrush(Ink);
        text->setPos(at + QPointF(sampleWidth + 8, 0));
        legend |= text->sceneBoundingRect();
        legend_ << drawnSample << text;
        at.ry() += lineHeight;
    }
    legendBounds_ = legend;
}

void TopologyView::paintSelection(QGraphicsItem *item, bool selected) const {
    auto *shape = static_cast<QAbstractGraphicsShapeItem *>(item);
    setPenIfOther(shape, selected ? QPen(SelectedLine, 3) : QPen(BoxLine, 1));
    if (shape->brush() != QBrush(selected ? SelectedFill : BoxFill))
        shape->setBrush(selected ? SelectedFill : BoxFill);
}

void TopologyView::setSelectedSwitch(const MacAddress &mac) {
    selected_ = mac;
    for (int device = 0; device < deviceItems_.size(); ++device)
        if (map_.tree.devices[device].isSwitch)
            paintSelection(deviceItems_[device], map_.tree.devices[device].mac == mac);
}

QGraphicsItem *TopologyView::deviceItem(const MacAddress &mac) const { return devices_.value(mac).shape; }

QStringList TopologyView::portTexts() const {
    QStringList texts;
    for (const int number : portItems_)
        texts << portNumbers_->number(number);
    return texts;
}

QList<QRectF> TopologyView::portNumberAreas() const {
    QList<QRectF> areas;
    for (const int number : portItems_)
        areas << portNumbers_->area(number);
    return areas;
}

QGraphicsItem *TopologyView::portNumberItem() const { return portNumbers_; }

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

// The line layer has a tooltip where the mouse rests on one of its lines:
// it is told which before the scene asks the items there for theirs.
bool TopologyView::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::ToolTip && links_) {
        const QPoint at = static_cast<QHelpEvent *>(event)->pos();
        links_->setToolTip(links_->toolTipAt(mapToScene(QRect(at, QSize(1, 1))).boundingRect()));
    }
    return QGraphicsView::viewportEvent(event);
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
