#include "core/status/TopologyGraph.h"

#include "core/switch/PortRegisterModel.h"

#include <QSet>

#include <algorithm>
#include <deque>
#include <utility>

int TopologyTree::indexOf(const MacAddress &mac) const {
    for (int i = 0; i < devices.size(); ++i)
        if (devices[i].mac == mac)
            return i;
    return -1;
}

QList<int> TopologyTree::children(int device) const { return childrenOfAll().value(device); }

QList<QList<int>> TopologyTree::childrenOfAll() const {
    QList<QList<int>> below(devices.size());
    for (int i = 0; i < devices.size(); ++i)
        if (devices[i].parent >= 0)
            below[devices[i].parent].append(i);
    for (QList<int> &children : below)
        std::stable_sort(children.begin(), children.end(), [this](int a, int b) {
            const int uplinkA = devices[a].uplink, uplinkB = devices[b].uplink;
            return std::pair(connections[uplinkA].upperPort, uplinkA) <
                   std::pair(connections[uplinkB].upperPort, uplinkB);
        });
    return below;
}

namespace {

// Both ends of a connection in a fixed order, so that a link reported from
// each end gives one key.
quint64 connectionKey(int deviceA, int portA, int deviceB, int portB) {
    if (std::pair(deviceB, portB) < std::pair(deviceA, portA)) {
        std::swap(deviceA, deviceB);
        std::swap(portA, portB);
    }
    const auto part = [](int value) { return quint64(quint16(value)); };
    return part(deviceA) << 48 | part(portA) << 32 | part(deviceB) << 16 | part(portB);
}

class TreeBuilder {
public:
    TreeBuilder(const TopologyGraph &graph, const std::optional<MacAddress> &preferredTop)
        : graph_(graph), preferredTop_(preferredTop) {}

    TopologyTree build() {
        collectDevices();
        collectConnections();
        for (int device = 0; device < tree_.devices.size(); ++device)
            if (tree_.devices[device].part < 0)
                growPart(device);
        markSecondPaths();
        return std::move(tree_);
    }

private:
    void addDevice(const MacAddress &mac, bool isSwitch) {
        if (index_.contains(mac))
            return;
        index_.insert(mac, int(tree_.devices.size()));
        TopologyDevice device;
        device.mac = mac;
        device.name = graph_.names.value(mac.text());
        device.isSwitch = isSwitch;
        device.part = -1;
        tree_.devices.append(device);
    }

    void collectDevices() {
        for (const MacAddress &mac : graph_.switches)
            addDevice(mac, true);
        for (const TopologyLink &link : graph_.links) {
            if (link.down.isZero() || link.up.isZero())
                continue; // "no neighbour"
            addDevice(link.down, false);
            addDevice(link.up, false);
        }
        adjacent_.resize(tree_.devices.size());
        reportsUplink_.resize(tree_.devices.size());
        namedAsNeighbour_.resize(tree_.devices.size());
    }

    // Each connection starts with the reported neighbour as its upper end;
    // the tree turns it round where the reporter is nearer the top.
    void collectConnections() {
        QSet<quint64> seen;
        for (const TopologyLink &link : graph_.links) {
            if (link.down.isZero() || link.up.isZero())
                continue;
            const int down = index_.value(link.down), up = index_.value(link.up);
            reportsUplink_[down] = true;
            namedAsNeighbour_[up] = true;
            const quint64 key = connectionKey(down, link.downPort, up, link.upPort);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            const int connection = int(tree_.connections.size());
            tree_.connections.append({up, down, link.upPort, link.downPort, TopologyLinkRole::Loop});
            adjacent_[up].append(connection);
            if (down != up)
                adjacent_[down].append(connection);
        }
    }

    int otherEnd(const TopologyConnection &connection, int device) const {
        return connection.upper == device ? connection.lower : connection.upper;
    }
    int portAt(const TopologyConnection &connection, int device) const {
        return connection.upper == device ? connection.upperPort : connection.lowerPort;
    }

    // The part's devices, in the order of their indices.
    QList<int> partOf(int first) {
        const int part = int(tree_.tops.size());
        QList<int> members{first};
        tree_.devices[first].part = part;
        for (qsizetype next = 0; next < members.size(); ++next)
            for (int connection : adjacent_[members[next]]) {
                const int other = otherEnd(tree_.connections[connection], members[next]);
                if (tree_.devices[other].part < 0) {
                    tree_.devices[other].part = part;
                    members.append(other);
                }
            }
        std::sort(members.begin(), members.end());
        return members;
    }

    int chooseTop(const QList<int> &members) const {
        if (preferredTop_) {
            const int preferred = index_.value(*preferredTop_, -1);
            if (members.contains(preferred))
                return preferred;
        }
        QList<int> candidates;
        for (int device : members)
            if (namedAsNeighbour_[device] && !reportsUplink_[device])
                candidates.append(device);
        if (candidates.isEmpty())
            candidates = members;
        // max_element keeps the first of equals: the earlier device wins a tie.
        return *std::max_element(candidates.begin(), candidates.end(),
                                 [this](int a, int b) { return adjacent_[a].size() < adjacent_[b].size(); });
    }

    // Breadth first from the top, each device's connections in the order of
    // its ports: the first path found to a device is its tree link.
    void growPart(int first) {
        const int top = chooseTop(partOf(first));
        tree_.tops.append(top);
        QSet<int> reached{top};
        std::deque<int> queue{top};
        while (!queue.empty()) {
            const int device = queue.front();
            queue.pop_front();
            QList<int> connections = adjacent_[device];
            std::stable_sort(connections.begin(), connections.end(), [&](int a, int b) {
                return portAt(tree_.connections[a], device) < portAt(tree_.connections[b], device);
            });
            for (int index : connections) {
                TopologyConnection &connection = tree_.connections[index];
                const int other = otherEnd(connection, device);
                if (reached.contains(other))
                    continue;
                reached.insert(other);
                if (connection.upper != device) {
                    std::swap(connection.upper, connection.lower);
                    std::swap(connection.upperPort, connection.lowerPort);
                }
                connection.role = TopologyLinkRole::Tree;
                tree_.devices[other].parent = device;
                tree_.devices[other].uplink = index;
                tree_.devices[other].depth = tree_.devices[device].depth + 1;
                queue.push_back(other);
            }
        }
    }

    void markSecondPaths() {
        for (TopologyConnection &connection : tree_.connections) {
            if (connection.role == TopologyLinkRole::Tree)
                continue;
            const int a = connection.upper, b = connection.lower;
            const bool sameTreePair = a != b && (tree_.devices[a].parent == b || tree_.devices[b].parent == a);
            if (tree_.devices[b].depth < tree_.devices[a].depth) {
                std::swap(connection.upper, connection.lower);
                std::swap(connection.upperPort, connection.lowerPort);
            }
            connection.role = sameTreePair ? TopologyLinkRole::Redundant : TopologyLinkRole::Loop;
        }
    }

    const TopologyGraph &graph_;
    const std::optional<MacAddress> &preferredTop_;
    TopologyTree tree_;
    QHash<MacAddress, int> index_;
    QList<QList<int>> adjacent_;
    QList<bool> reportsUplink_;
    QList<bool> namedAsNeighbour_;
};

} // namespace

TopologyTree topologyTree(const TopologyGraph &graph, const std::optional<MacAddress> &preferredTop) {
    return TreeBuilder(graph, preferredTop).build();
}

QString portTextAt(const TopologyDevice &device, int port) {
    return device.isSwitch ? portNumberLabel(port) : QString::number(port);
}
