// The graph of the map from the library's databases: the switches in the
// library's order, every link with each end's port as that device's own
// user port number (as the topology list shows it), and the names the
// settings file gives the devices. Looks names up only; writes nothing.
#pragma once

#include "core/status/TopologyGraph.h"
#include "core/switch/SwitchLibrary.h"

TopologyGraph readTopologyGraph(SwitchLibrary &library = switchLibrary());
