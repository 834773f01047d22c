// The topology map on a graphics view: a box per switch with its name and
// MAC, a plain ellipse per device that is only seen as a neighbour, a line
// per connection with the port number at each end, second paths (loops,
// redundant links) dashed red, and a legend for what is drawn.
//
// The wheel and the zoom functions scale the view, dragging pans it, and a
// click on a switch reports that switch. A new map replaces the old one in
// one step and keeps the user's zoom and the place they look at.
#pragma once

#include "core/status/TopologyLayout.h"

#include <QGraphicsView>

#include <optional>

class QGraphicsItem;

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
    // the upper end's, then the lower end's.
    QStringList portTexts() const;

signals:
    void switchClicked(const MacAddress &mac);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    TopologyLayoutOptions layoutOptions(const TopologyGraph &graph) const;
    void addDevice(int device);
    void addConnection(int connection);
    void addPortNumber(const QString &port, const QPointF &centre);
    QRectF addLegend();
    void paintSelection(QGraphicsItem *item, bool selected) const;
    std::optional<MacAddress> switchAt(const QPoint &viewPosition) const;
    void setZoom(qreal zoom);

    TopologyMap map_;
    QList<QGraphicsItem *> deviceItems_;
    QList<QGraphicsItem *> portItems_;
    QSizeF portLabel_;
    MacAddress selected_;
    bool fitted_ = false;
    QPoint pressedAt_;
    std::optional<MacAddress> pressedSwitch_;
};
