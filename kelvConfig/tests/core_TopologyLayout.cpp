// The topology tree and its layout as a table of graphs: which device is the
// top, how deep each device hangs, which connections are tree links and
// which a second path, and on every graph that no two boxes overlap, that a
// tree link runs downwards and that lines end on the borders of their boxes.
#include "core/status/TopologyLayout.h"
#include "support/TestMac.h"

#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

namespace {

MacAddress mac(int n) { return testMac(QString::asprintf("02:00:00:00:%02X:%02X", n / 256, n % 256)); }
const MacAddress kUnmanaged = testMac("02:00:5E:00:00:FE");
const MacAddress kNoNeighbour = testMac("00:00:00:00:00:00");

// Switches 1..count named "sN".
TopologyGraph switches(int count) {
    TopologyGraph graph;
    for (int n = 1; n <= count; ++n) {
        graph.switches.append(mac(n));
        graph.names.insert(mac(n).text(), QStringLiteral("s%1").arg(n));
    }
    return graph;
}

TopologyGraph withLinks(TopologyGraph graph, const QList<TopologyLink> &links) {
    graph.links += links;
    return graph;
}

QString roleText(TopologyLinkRole role) {
    switch (role) {
    case TopologyLinkRole::Tree: return QStringLiteral("tree");
    case TopologyLinkRole::Redundant: return QStringLiteral("redundant");
    case TopologyLinkRole::Loop: return QStringLiteral("loop");
    }
    return {};
}

QString title(const TopologyDevice &device) { return device.name.isEmpty() ? device.mac.text() : device.name; }

// "s2 switch part 0 depth 1"
QStringList deviceTexts(const TopologyTree &tree) {
    QStringList texts;
    for (const TopologyDevice &device : tree.devices)
        texts << QStringLiteral("%1 %2 part %3 depth %4")
                     .arg(title(device), device.isSwitch ? "switch" : "neighbour")
                     .arg(device.part)
                     .arg(device.depth);
    return texts;
}

// "s1:5 -- s2:1 tree": upper device and port, lower device and port
QStringList connectionTexts(const TopologyTree &tree) {
    QStringList texts;
    for (const TopologyConnection &connection : tree.connections)
        texts << QStringLiteral("%1:%2 -- %3:%4 %5")
                     .arg(title(tree.devices[connection.upper]))
                     .arg(connection.upperPort)
                     .arg(title(tree.devices[connection.lower]))
                     .arg(connection.lowerPort)
                     .arg(roleText(connection.role));
    return texts;
}

bool onBorder(const QPointF &point, const QRectF &box, bool ellipse) {
    if (ellipse) {
        const qreal x = (point.x() - box.center().x()) / (box.width() / 2);
        const qreal y = (point.y() - box.center().y()) / (box.height() / 2);
        return std::abs(x * x + y * y - 1) < 0.01;
    }
    return box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(point) && !box.adjusted(0.5, 0.5, -0.5, -0.5).contains(point);
}

qreal distanceToLine(const QPointF &point, const QLineF &line) {
    const QPointF along = line.p2() - line.p1(), to = point - line.p1();
    return std::abs(along.x() * to.y() - along.y() * to.x()) / line.length();
}

QRectF portLabel(const QPointF &centre) {
    const QSizeF size = TopologyLayoutOptions().portLabel;
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

// What holds for every map, whatever the graph.
void expectDrawable(const TopologyMap &map) {
    const TopologyTree &tree = map.tree;
    ASSERT_EQ(map.boxes.size(), tree.devices.size());
    ASSERT_EQ(map.lines.size(), tree.connections.size());
    for (int a = 0; a < map.boxes.size(); ++a) {
        EXPECT_TRUE(map.bounds.contains(map.boxes[a])) << title(tree.devices[a]).toStdString();
        for (int b = a + 1; b < map.boxes.size(); ++b)
            EXPECT_FALSE(map.boxes[a].intersects(map.boxes[b]))
                << title(tree.devices[a]).toStdString() << " overlaps " << title(tree.devices[b]).toStdString();
    }
    for (int i = 0; i < tree.connections.size(); ++i) {
        const TopologyConnection &connection = tree.connections[i];
        const TopologyLine &line = map.lines[i];
        const QRectF &upper = map.boxes[connection.upper], &lower = map.boxes[connection.lower];
        SCOPED_TRACE(connectionTexts(tree)[i].toStdString());
        if (connection.role == TopologyLinkRole::Tree) {
            EXPECT_EQ(tree.devices[connection.lower].depth, tree.devices[connection.upper].depth + 1);
            EXPECT_EQ(tree.devices[connection.lower].parent, connection.upper);
            EXPECT_LT(upper.bottom(), lower.top());
        } else {
            EXPECT_LE(tree.devices[connection.upper].depth, tree.devices[connection.lower].depth);
        }
        EXPECT_TRUE(onBorder(line.line.p1(), upper, !tree.devices[connection.upper].isSwitch));
        if (connection.upper != connection.lower) {
            EXPECT_TRUE(onBorder(line.line.p2(), lower, !tree.devices[connection.lower].isSwitch));
            // Each port number sits on the line by its own end, its label clear of the box.
            EXPECT_LT(distanceToLine(line.upperPortAt, line.line), 0.01);
            EXPECT_LT(distanceToLine(line.lowerPortAt, line.line), 0.01);
            EXPECT_LE(QLineF(line.line.p1(), line.upperPortAt).length(), line.line.length() / 2 + 0.01);
            EXPECT_LE(QLineF(line.line.p2(), line.lowerPortAt).length(), line.line.length() / 2 + 0.01);
        }
        EXPECT_FALSE(portLabel(line.upperPortAt).intersects(upper));
        EXPECT_FALSE(portLabel(line.lowerPortAt).intersects(lower));
    }
}

struct GraphCase {
    const char *name;
    TopologyGraph graph;
    std::optional<MacAddress> top;
    QStringList devices;
    QStringList connections;
};

TEST(TopologyLayout, TableOfGraphs) {
    TopologyGraph withUnmanaged =
        withLinks(switches(3), {{mac(2), 23, mac(1), 6}, {mac(3), 1, mac(2), 12}, {mac(1), 25, kUnmanaged, 4}});
    TopologyGraph shuffledChain;
    shuffledChain.switches = {mac(3), mac(1), mac(4), mac(2)};
    shuffledChain.links = {
        {mac(2), 1, mac(1), 9}, {mac(3), 1, mac(2), 9}, {mac(4), 1, mac(3), 9}, {mac(1), 1, kNoNeighbour, 1}};
    shuffledChain.names = switches(4).names;

    const QList<GraphCase> cases{
        {"a chain in any library order hangs from the switch every uplink leads to",
         shuffledChain,
         {},
         {"s3 switch part 0 depth 2", "s1 switch part 0 depth 0", "s4 switch part 0 depth 3",
          "s2 switch part 0 depth 1"},
         {"s1:9 -- s2:1 tree", "s2:9 -- s3:1 tree", "s3:9 -- s4:1 tree"}},
        {"a chosen top turns the chain round",
         shuffledChain,
         mac(3),
         {"s3 switch part 0 depth 0", "s1 switch part 0 depth 2", "s4 switch part 0 depth 1",
          "s2 switch part 0 depth 1"},
         {"s2:1 -- s1:9 tree", "s3:1 -- s2:9 tree", "s3:9 -- s4:1 tree"}},
        {"a star: the leaves below their hub in the order of the hub's ports",
         withLinks(switches(4), {{mac(2), 1, mac(1), 7}, {mac(3), 1, mac(1), 2}, {mac(4), 1, mac(1), 5}}),
         {},
         {"s1 switch part 0 depth 0", "s2 switch part 0 depth 1", "s3 switch part 0 depth 1",
          "s4 switch part 0 depth 1"},
         {"s1:7 -- s2:1 tree", "s1:2 -- s3:1 tree", "s1:5 -- s4:1 tree"}},
        {"a neighbour that is not a switch is the top of the switches hanging on it",
         withUnmanaged,
         {},
         {"s1 switch part 0 depth 1", "s2 switch part 0 depth 2", "s3 switch part 0 depth 3",
          "02:00:5E:00:00:FE neighbour part 0 depth 0"},
         {"s1:6 -- s2:23 tree", "s2:12 -- s3:1 tree", "02:00:5E:00:00:FE:4 -- s1:25 tree"}},
        {"a loop: every switch reports an uplink, so the first with the most links is the top; a second "
         "cable beside a tree link is redundant",
         withLinks(switches(3),
                   {{mac(2), 1, mac(1), 3}, {mac(3), 1, mac(2), 2}, {mac(1), 4, mac(3), 2}, {mac(2), 5, mac(3), 5}}),
         {},
         {"s1 switch part 0 depth 1", "s2 switch part 0 depth 0", "s3 switch part 0 depth 1"},
         {"s2:1 -- s1:3 tree", "s2:2 -- s3:1 tree", "s3:2 -- s1:4 loop", "s2:5 -- s3:5 redundant"}},
        {"a loop through a neighbour that is not a switch",
         withLinks(switches(2), {{mac(1), 1, kUnmanaged, 1}, {mac(2), 1, kUnmanaged, 2}, {mac(2), 3, mac(1), 3}}),
         {},
         {"s1 switch part 0 depth 1", "s2 switch part 0 depth 1", "02:00:5E:00:00:FE neighbour part 0 depth 0"},
         {"02:00:5E:00:00:FE:1 -- s1:1 tree", "02:00:5E:00:00:FE:2 -- s2:1 tree", "s1:3 -- s2:3 loop"}},
        {"a redundant uplink: a second cable between the same two switches",
         withLinks(switches(2), {{mac(2), 2, mac(1), 6}, {mac(2), 1, mac(1), 5}}),
         {},
         {"s1 switch part 0 depth 0", "s2 switch part 0 depth 1"},
         {"s1:6 -- s2:2 redundant", "s1:5 -- s2:1 tree"}},
        {"a link reported from both ends is one connection",
         withLinks(switches(2), {{mac(1), 3, mac(2), 7}, {mac(2), 7, mac(1), 3}}),
         {},
         {"s1 switch part 0 depth 0", "s2 switch part 0 depth 1"},
         {"s1:3 -- s2:7 tree"}},
        {"a port looped back to its own switch",
         withLinks(switches(1), {{mac(1), 4, mac(1), 2}}),
         {},
         {"s1 switch part 0 depth 0"},
         {"s1:2 -- s1:4 loop"}},
        {"a switch without links, an unnamed one and a switch that reports no neighbour stand apart",
         [] {
             TopologyGraph graph = withLinks(switches(3), {{mac(3), 1, mac(2), 2}, {mac(1), 1, kNoNeighbour, 0}});
             graph.switches.append(mac(4)); // no name
             return graph;
         }(),
         {},
         {"s1 switch part 0 depth 0", "s2 switch part 1 depth 0", "s3 switch part 1 depth 1",
          "02:00:00:00:00:04 switch part 2 depth 0"},
         {"s2:2 -- s3:1 tree"}},
        {"no switch", TopologyGraph{}, {}, {}, {}},
    };

    for (const GraphCase &test : cases) {
        SCOPED_TRACE(test.name);
        TopologyLayoutOptions options;
        options.top = test.top;
        const TopologyMap map = layOutTopology(test.graph, options);
        EXPECT_EQ(deviceTexts(map.tree), test.devices);
        EXPECT_EQ(connectionTexts(map.tree), test.connections);
        expectDrawable(map);
    }
}

TEST(TopologyLayout, ChildrenStandInTheOrderOfTheirParentsPortsAndThePartsSideBySide) {
    TopologyGraph graph =
        withLinks(switches(5), {{mac(2), 1, mac(1), 7}, {mac(3), 1, mac(1), 2}, {mac(4), 1, mac(1), 5}});
    const TopologyMap map = layOutTopology(graph);
    const auto box = [&](int n) { return map.boxes[map.tree.indexOf(mac(n))]; };
    EXPECT_LT(box(3).right(), box(4).left()); // hub port 2, then 5, then 7
    EXPECT_LT(box(4).right(), box(2).left());
    EXPECT_DOUBLE_EQ(box(1).center().x(), (box(3).center().x() + box(2).center().x()) / 2);
    EXPECT_DOUBLE_EQ(box(3).top(), box(4).top()); // one row per depth
    EXPECT_LT(box(2).right(), box(5).left());     // the switch without links beside the tree
    EXPECT_DOUBLE_EQ(box(5).top(), box(1).top());
}

TEST(TopologyLayout, ConnectionsBetweenTheSameTwoDevicesAreDrawnSideBySide) {
    const TopologyMap map = layOutTopology(
        withLinks(switches(2), {{mac(2), 1, mac(1), 5}, {mac(2), 2, mac(1), 6}, {mac(2), 3, mac(1), 7}}));
    ASSERT_EQ(map.lines.size(), 3);
    const qreal x0 = map.lines[0].line.p1().x(), x1 = map.lines[1].line.p1().x(), x2 = map.lines[2].line.p1().x();
    EXPECT_LT(x0, x1);
    EXPECT_LT(x1, x2);
    EXPECT_DOUBLE_EQ(x1, map.boxes[0].center().x()); // the middle one straight down
    // Port numbers of lines side by side do not cover each other.
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b) {
            EXPECT_FALSE(portLabel(map.lines[a].upperPortAt).intersects(portLabel(map.lines[b].upperPortAt)));
            EXPECT_FALSE(portLabel(map.lines[a].lowerPortAt).intersects(portLabel(map.lines[b].lowerPortAt)));
        }
}

// Large networks: a tree of 128 switches, each with up to three below it,
// and the network of the simulator's scale profile, where switch i hangs its
// ports 1-4 on ports 5-8 of the four switches after it round the ring.
TEST(TopologyLayout, LargeNetworksHaveNoOverlappingBoxes) {
    TopologyGraph tree = switches(128);
    for (int n = 2; n <= 128; ++n)
        tree.links.append({mac(n), 1, mac((n - 2) / 3 + 1), 2 + (n - 2) % 3});
    const TopologyMap treeMap = layOutTopology(tree);
    expectDrawable(treeMap);
    int deepest = 0;
    for (const TopologyDevice &device : treeMap.tree.devices) {
        EXPECT_EQ(device.part, 0);
        deepest = std::max(deepest, device.depth);
    }
    EXPECT_EQ(deepest, 5); // 1 + 3 + 9 + 27 + 81 = 121 switches in five rows, seven in the sixth
    EXPECT_EQ(treeMap.tree.tops, QList<int>{0});

    TopologyGraph ring = switches(128);
    for (int n = 0; n < 128; ++n)
        for (int k = 0; k < 4; ++k)
            ring.links.append({mac(n + 1), k + 1, mac((n + 1 + k) % 128 + 1), k + 5});
    const TopologyMap ringMap = layOutTopology(ring);
    expectDrawable(ringMap);
    ASSERT_EQ(ringMap.tree.connections.size(), 512);
    QMap<QString, int> roles;
    for (const TopologyConnection &connection : ringMap.tree.connections)
        ++roles[roleText(connection.role)];
    EXPECT_EQ(roles, (QMap<QString, int>{{"tree", 127}, {"loop", 385}}));
}

} // namespace
