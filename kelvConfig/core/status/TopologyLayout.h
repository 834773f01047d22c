// Where the map draws each device and link: every part of the network as a
// tree from its top downwards, one row per depth, the parts side by side.
//
// Each device's subtree has a column range of its own and a device sits
// centred over its children, so no two boxes overlap however the tree
// branches. Lines run between the box borders; connections between the same
// two devices are drawn side by side, not on top of each other, and each
// port number sits on its line just outside its box.
#pragma once

#include "core/status/TopologyGraph.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

struct TopologyLayoutOptions {
    QSizeF switchBox{170, 44};
    QSizeF neighbourBox{150, 36};
    qreal columnGap = 30; // between boxes side by side
    qreal rowGap = 60;    // between rows: room for the port numbers
    qreal partGap = 60;   // between parts that do not hang together
    qreal parallelGap =
        26; // between lines of connections between the same two devices: their port numbers side by side
    QSizeF portLabel{22, 14};      // room for a port number ("26", "G2")
    qreal portDistance = 14;       // least distance of a port number from its box, along its line
    std::optional<MacAddress> top; // see topologyTree()
};

struct TopologyLine {
    QLineF line;         // from the upper device's border to the lower one's
    QPointF upperPortAt; // centre of the upper end's port number: on the line, its label clear of the box
    QPointF lowerPortAt;
};

struct TopologyMap {
    TopologyTree tree;
    QList<QRectF> boxes;       // by device; a neighbour's shape is the ellipse in its box
    QList<TopologyLine> lines; // by connection
    QRectF bounds;             // every box and line
};

TopologyMap layOutTopology(const TopologyGraph &graph, const TopologyLayoutOptions &options = {});
