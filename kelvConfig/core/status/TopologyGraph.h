// The discovered network as a graph: the switches, the links the library
// reported between them and their neighbours, and the tree that the map and
// the DOT text draw from them.
//
// Each device is a switch (it answers hellos) or a neighbour that is only
// named by a switch's link (an unmanaged switch, a hub, a router). A link
// reported twice, once from each end, is one connection. Every part of the
// network that hangs together becomes a tree below its top device; a
// connection that the tree does not need is a second path and is kept,
// marked as a loop (through other devices) or a redundant link (a second
// cable between the same two devices).
#pragma once

#include "core/base/MacAddress.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// One record of the link database, with each end's port as the user port
// number shown for that device (its own port map).
struct TopologyLink {
    MacAddress down; // the switch that reported the link
    int downPort = 0;
    MacAddress up; // its neighbour; all zeros when it reported none
    int upPort = 0;
    friend bool operator==(const TopologyLink &, const TopologyLink &) = default;
};

struct TopologyGraph {
    QList<MacAddress> switches;    // in the library's order
    QList<TopologyLink> links;     // in the library's order
    QHash<QString, QString> names; // by MAC text; a device without an entry shows its MAC only
    friend bool operator==(const TopologyGraph &, const TopologyGraph &) = default;
};

enum class TopologyLinkRole {
    Tree,      // the path from a device to the top
    Redundant, // another connection between two devices the tree links already
    Loop,      // closes a circle through other devices (or a port looped to its own switch)
};

struct TopologyDevice {
    MacAddress mac;
    QString name; // empty when the graph names none
    bool isSwitch = false;
    int part = 0;    // index of the connected part, parts in the order of their first device
    int depth = 0;   // tree links between it and its part's top
    int parent = -1; // the device above it; -1 for a top
    int uplink = -1; // the tree connection to its parent; -1 for a top
};

struct TopologyConnection {
    int upper = 0; // device nearer the top (a tree connection's parent)
    int lower = 0;
    int upperPort = 0; // user port numbers at each end
    int lowerPort = 0;
    TopologyLinkRole role = TopologyLinkRole::Tree;
    friend bool operator==(const TopologyConnection &, const TopologyConnection &) = default;
};

struct TopologyTree {
    // The switches in the graph's order, then the neighbours in the order
    // the links first name them.
    QList<TopologyDevice> devices;
    QList<TopologyConnection> connections; // in the order of the links
    QList<int> tops;                       // the top device of each part

    int indexOf(const MacAddress &mac) const;
    // The devices directly below `device` in the tree, in the order of the
    // ports they hang on (then of their connections).
    QList<int> children(int device) const;
    // children() of every device at once, by device.
    QList<QList<int>> childrenOfAll() const;
};

// A port number of a connection end as the map shows it: a switch's
// gigabit ports as "G1" and "G2", every other port by its number (a
// neighbour's ports are numbered as its switch reported them).
QString portTextAt(const TopologyDevice &device, int port);

// The top of a part is `preferredTop` when the part holds it; otherwise the
// end of the uplinks (a device named as a neighbour that reports no uplink
// of its own: the unmanaged switch the network hangs on), or, when the part
// has none (every device reports an uplink), the device with the most
// connections; ties go to the earlier device. Links to the all-zero address
// ("no neighbour") are left out.
TopologyTree topologyTree(const TopologyGraph &graph, const std::optional<MacAddress> &preferredTop = std::nullopt);
