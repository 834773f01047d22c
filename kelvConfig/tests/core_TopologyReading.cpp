// The map's graph read from the library: the switches in the library's
// order, each link's ports as the user port numbers of the device they
// belong to (the numbers the topology list shows), and the names the
// settings file gives switches and neighbours.
#include "core/base/ProgramState.h"
#include "core/files/Settings.h"
#include "core/program/DiscoveryPass.h"
#include "core/program/TopologyReading.h"
#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "support/ScopedWorkingDirectory.h"
#include "support/TestMac.h"

#include <gtest/gtest.h>

#include <ostream>

// "02:00:00:00:20:02 port 23 -> 02:00:00:00:20:01 port 6" in failure messages.
void PrintTo(const TopologyLink &link, std::ostream *out) {
    *out << link.down.text().toStdString() << " port " << link.downPort << " -> " << link.up.text().toStdString()
         << " port " << link.upPort;
}

namespace {

const MacAddress kCore = testMac("02:00:00:00:20:01");
const MacAddress kAccess = testMac("02:00:00:00:20:02");
const MacAddress kEdge = testMac("02:00:00:00:20:03");
const MacAddress kSilent = testMac("02:00:00:00:20:04");
const MacAddress kUnmanaged = testMac("02:00:5E:00:00:FE");

TEST(TopologyReading, PortsAreEachDevicesOwnUserPortsAndNamesComeFromTheSettings) {
    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    FakeNetwork network;
    network.add(kCore);
    network.add(kAccess);
    network.add(kEdge);
    network.add(kSilent);
    // Port maps as a pass read them: identity, neighbours swapped, even chip
    // ports first; the silent switch has none.
    DiscoveredPortMaps.store(kCore, 0);
    DiscoveredPortMaps.store(kAccess, 1);
    DiscoveredPortMaps.store(kEdge, 2);
    network.addLink(kAccess, 23, kCore, 5);
    network.addLink(kEdge, 1, kAccess, 10);
    network.addLink(kCore, 24, kUnmanaged, 3);
    network.addLink(kSilent, 2, kEdge, 4);
    settingsFile().writeString(Ini::System, kCore.text(), "core");
    settingsFile().writeString(Ini::System, kEdge.text(), ""); // an empty name is a name
    settingsFile().writeString(Ini::System, kUnmanaged.text(), "uplink");

    const TopologyGraph graph = readTopologyGraph(network);
    EXPECT_EQ(graph.switches, (QList<MacAddress>{kCore, kAccess, kEdge, kSilent}));
    EXPECT_EQ(
        graph.links,
        (QList<TopologyLink>{
            {kAccess, 23, kCore, 6}, {kEdge, 13, kAccess, 12}, {kCore, 25, kUnmanaged, 4}, {kSilent, 3, kEdge, 3}}));
    EXPECT_EQ(graph.names,
              (QHash<QString, QString>{{kCore.text(), "core"}, {kEdge.text(), ""}, {kUnmanaged.text(), "uplink"}}));

    // The same numbers as the topology list.
    const QList<QStringList> rows = readTopologyRows(false, network);
    ASSERT_EQ(rows.size(), graph.links.size());
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][1], QString::number(graph.links[i].downPort));
        EXPECT_EQ(rows[i][4], QString::number(graph.links[i].upPort));
    }
}

} // namespace
