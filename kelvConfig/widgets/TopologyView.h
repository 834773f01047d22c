// The topology map on a graphics view: a box per switch with its name and
// MAC, a plain ellipse per device that is only seen as a neighbour, a line
// per connection with the port number at each end, second paths (loops,
// redundant links) dashed red, and a legend for what is drawn.
//
// The wheel and the zoom functions scale the view, dragging pans it, and a
// click on a switch reports that switch. A new map replaces the old one in
// one step and keeps the user's zoom and the place they look at; only the
// items of devices and connections that look different are made again, so
// a pass that changed one switch repaints that switch's part of the map
// alone, and one that changed nothing repaints nothing.
#pragma once

#include "core/status/TopologyLayout.h"
#include "widgets/MapText.h"

#include <QFont>
#include <QGraphicsView>
#include <QHash>

#include <optional>

class QAbstractGraphicsShapeItem;
class QGraphicsItem;
class LinkLayer;
class PortNumberLayer;

class TopologyView : public QGraphicsView {
    Q_OBJECT
public:
    explicit TopologyView(QWidget *parent = nullptr);

    // Draws the network with `selected` highlighted, hanging from `top` when
    // it is on the map (see topologyTree()). The first map that holds a
    // device is fitted to the view (never larger than 1:1).
    void showNetwork(const TopologyGraph &graph, const MacAddress &selected,
                     const std::optional<MacAddress> &top = std::nullopt);
    // Highlights another switch (none when it is not on the map).
    void setSelectedSwitch(const MacAddress &mac);

    void zoomIn();
    void zoomOut();
    // The whole map in the view, never larger than 1:1.
    void fitToView();
    qreal zoom() const;

    const TopologyMap &map() const { return map_; }
    // The item drawn for a device (its box or ellipse, with its texts as
    // children); null when the map has no such device.
    QGraphicsItem *deviceItem(const MacAddress &mac) const;
    // The port number texts drawn, in the order of the map's connections:
    // the upper end's, then the lower end's; their patches in the same order;
    // the one item that paints them all (null before the first connection).
    QStringList portTexts() const;
    QList<QRectF> portNumberAreas() const;
    QGraphicsItem *portNumberItem() const;

signals:
    void switchClicked(const MacAddress &mac);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    // The items of a device and of a connection, kept from map to map and
    // changed in place: a change that leaves them as they were repaints nothing.
    struct DrawnDevice {
        bool isSwitch = false;
        QAbstractGraphicsShapeItem *shape = nullptr; // box or ellipse, the texts its children
        MapText *name = nullptr;                     // null for a device without a name
        MapText *mac = nullptr;
        QString named; // the name its tooltip has: made again only when that changes
        int pass = 0;  // the last map that holds it
    };
    struct DrawnConnection {
        int line = -1;                      // of the line layer
        int upperPort = -1, lowerPort = -1; // patches of the port number layer
        int pass = 0;
    };
    // A connection by both its ends, the same whichever end the tree puts above.
    struct ConnectionEnds {
        MacAddress first, second;
        int firstPort = 0, secondPort = 0;
        friend bool operator==(const ConnectionEnds &, const ConnectionEnds &) = default;
        friend size_t qHash(const ConnectionEnds &ends, size_t seed = 0) {
            return qHashMulti(seed, ends.first, ends.firstPort, ends.second, ends.secondPort);
        }
    };
    // The fonts and heights of a box's texts, for the font of this map.
    struct TextLook {
        QFont bold;
        qreal nameHeight = 0, macHeight = 0;
    };
    // What the last map was drawn from: the same again changes nothing.
    struct Drawn {
        TopologyGraph graph;
        std::optional<MacAddress> top;
        QFont font;
    };

    TopologyLayoutOptions layoutOptions(const TopologyGraph &graph) const;
    // A text laid out in the plain or the bold font, once for as long as the font stays.
    const ShapedLine &shaped(const QString &text, bool bold) const;
    qreal textWidth(const QString &text, bool bold) const;
    void dropAllItems();
    void drawDevices();
    void drawConnections();
    void drawLegend();
    void drawDevice(int device, DrawnDevice &drawn, const TextLook &look);
    void drawConnection(int connection, DrawnConnection &drawn, const QList<QString> &titles);
    void drawPortNumber(const QString &port, const QPointF &centre, int &number);
    static void deleteItems(const DrawnDevice &drawn);
    void deleteItems(const DrawnConnection &drawn);
    template <typename Key, typename Kept>
    void dropUnmarked(QHash<Key, Kept> &kept);
    void paintSelection(QGraphicsItem *item, bool selected) const;
    std::optional<MacAddress> switchAt(const QPoint &viewPosition) const;
    void setZoom(qreal zoom);

    TopologyMap map_;
    std::optional<Drawn> drawn_;
    QHash<MacAddress, DrawnDevice> devices_;
    QHash<ConnectionEnds, DrawnConnection> connections_;
    int pass_ = 0; // maps drawn
    QList<QGraphicsItem *> legend_;
    std::optional<std::pair<QPointF, int>> legendLook_; // its corner and the kinds it explains
    QRectF legendBounds_;
    QGraphicsItem *emptyNote_ = nullptr;
    std::optional<QRectF> sceneArea_;    // as last set
    QList<QGraphicsItem *> deviceItems_; // by the map's device
    PortNumberLayer *portNumbers_ = nullptr;
    LinkLayer *links_ = nullptr;
    QList<int> portItems_;                         // by the map's connection: upper end, lower end
    mutable QHash<QString, ShapedLine> shapes_[2]; // texts in the plain and the bold font
    mutable QFont shapesFont_;
    QSizeF portLabel_;
    MacAddress selected_;
    bool fitted_ = false;
    QPoint pressedAt_;
    std::optional<MacAddress> pressedSwitch_;
};
