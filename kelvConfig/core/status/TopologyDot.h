// The topology as Graphviz DOT text, for users who lay out their own
// diagrams: the devices and connections of the map, ranked from the same
// top downwards.
//
//   graph topology {
//     "02:00:00:00:10:01" [shape=box, label="core\n02:00:00:00:10:01"];
//     "02:00:5E:00:00:FE" [shape=ellipse, label="02:00:5E:00:00:FE"];
//     "02:00:5E:00:00:FE" -- "02:00:00:00:10:01" [taillabel="4", headlabel="25"];
//   }
//
// Switches are boxes, neighbours ellipses; each connection runs from its
// upper device (tail) to its lower one (head) with their port numbers; a
// second path is dashed, red and labelled "loop" or "redundant", and does
// not change the ranks.
#pragma once

#include "core/status/TopologyGraph.h"

#include <QString>

#include <optional>

QString topologyDot(const TopologyGraph &graph, const std::optional<MacAddress> &top = std::nullopt);
