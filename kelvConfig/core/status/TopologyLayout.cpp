#include "core/status/TopologyLayout.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

qreal lengthOf(const QPointF &v) { return std::hypot(v.x(), v.y()); }

// Where the segment from `from` (inside the box) along `along` leaves the
// box's border: its rectangle for a switch, its ellipse for a neighbour.
QPointF borderPoint(const QRectF &box, bool ellipse, const QPointF &from, const QPointF &along) {
    qreal t = 0;
    if (ellipse) {
        const qreal a = box.width() / 2, b = box.height() / 2;
        const qreal ux = (from.x() - box.center().x()) / a, uy = (from.y() - box.center().y()) / b;
        const qreal wx = along.x() / a, wy = along.y() / b;
        const qreal qa = wx * wx + wy * wy, qb = 2 * (ux * wx + uy * wy), qc = ux * ux + uy * uy - 1;
        const qreal discriminant = qb * qb - 4 * qa * qc;
        if (qa > 0 && discriminant >= 0)
            t = (-qb + std::sqrt(discriminant)) / (2 * qa);
    } else {
        qreal best = 1;
        if (along.x() > 0)
            best = std::min(best, (box.right() - from.x()) / along.x());
        if (along.x() < 0)
            best = std::min(best, (box.left() - from.x()) / along.x());
        if (along.y() > 0)
            best = std::min(best, (box.bottom() - from.y()) / along.y());
        if (along.y() < 0)
            best = std::min(best, (box.top() - from.y()) / along.y());
        t = best;
    }
    return from + along * std::clamp(t, qreal(0), qreal(1));
}

class Layout {
public:
    Layout(const TopologyGraph &graph, const TopologyLayoutOptions &options)
        : options_(options),
          slotWidth_(std::max(options.switchBox.width(), options.neighbourBox.width()) + options.columnGap),
          rowHeight_(std::max(options.switchBox.height(), options.neighbourBox.height())) {
        map_.tree = topologyTree(graph, options.top);
    }

    TopologyMap run() {
        const TopologyTree &tree = map_.tree;
        below_ = tree.childrenOfAll();
        centreX_.resize(tree.devices.size());
        qreal partLeft = 0;
        for (int top : tree.tops) {
            nextLeft_ = partLeft;
            place(top);
            partLeft = nextLeft_ - options_.columnGap + options_.partGap;
        }
        for (int device = 0; device < tree.devices.size(); ++device)
            map_.boxes.append(boxOf(device));
        drawLines();
        for (const QRectF &box : map_.boxes)
            map_.bounds |= box;
        for (const TopologyLine &line : map_.lines) {
            const QPointF margin(options_.portLabel.width(), options_.portLabel.height());
            for (const QPointF &point : {line.line.p1(), line.line.p2(), line.upperPortAt, line.lowerPortAt})
                map_.bounds |= QRectF(point - margin, point + margin);
        }
        return std::move(map_);
    }

private:
    // Leaves take the next free column; a device sits over its first and
    // last child. Returns the device's centre.
    qreal place(int device) {
        const QList<int> &children = below_[device];
        qreal centre;
        if (children.isEmpty()) {
            centre = nextLeft_ + slotWidth_ / 2;
            nextLeft_ += slotWidth_;
        } else {
            const qreal first = place(children.first());
            qreal last = first;
            for (qsizetype i = 1; i < children.size(); ++i)
                last = place(children[i]);
            centre = (first + last) / 2;
        }
        centreX_[device] = centre;
        return centre;
    }

    QRectF boxOf(int device) const {
        const TopologyDevice &entry = map_.tree.devices[device];
        const QSizeF size = entry.isSwitch ? options_.switchBox : options_.neighbourBox;
        const QPointF centre(centreX_[device], entry.depth * (rowHeight_ + options_.rowGap) + rowHeight_ / 2);
        return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
    }

    bool isEllipse(int device) const { return !map_.tree.devices[device].isSwitch; }

    void drawLines() {
        const QList<TopologyConnection> &connections = map_.tree.connections;
        // How many connections each pair of devices has, and which of them each is.
        QHash<std::pair<int, int>, int> perPair;
        QList<int> indexInPair;
        for (const TopologyConnection &connection : connections)
            indexInPair.append(perPair[pairOf(connection)]++);
        for (int i = 0; i < connections.size(); ++i) {
            const TopologyConnection &connection = connections[i];
            const int count = perPair.value(pairOf(connection));
            const qreal offset = (indexInPair[i] - (count - 1) / 2.0) * options_.parallelGap;
            map_.lines.append(connection.upper == connection.lower ? selfLine(connection.upper, indexInPair[i])
                                                                   : lineBetween(connection, offset));
        }
    }

    static std::pair<int, int> pairOf(const TopologyConnection &connection) {
        return std::minmax(connection.upper, connection.lower);
    }

    TopologyLine lineBetween(const TopologyConnection &connection, qreal offset) const {
        const QRectF &upper = map_.boxes[connection.upper], &lower = map_.boxes[connection.lower];
        const QPointF direction = lower.center() - upper.center();
        const qreal length = lengthOf(direction);
        const QPointF unit = length > 0 ? direction / length : QPointF(0, 1);
        QPointF normal(-unit.y(), unit.x());
        if (normal.x() < 0 || (normal.x() == 0 && normal.y() < 0))
            normal = -normal; // the right-hand side of a line going down
        const QPointF shift = normal * offset;
        const QPointF start = borderPoint(upper, isEllipse(connection.upper), upper.center() + shift, direction);
        const QPointF end = borderPoint(lower, isEllipse(connection.lower), lower.center() + shift, -direction);
        // Port numbers on the line, clear of the box.
        const qreal half = QLineF(start, end).length() / 2;
        const qreal upperAt = std::min(labelDistance(upper, start, unit), half);
        const qreal lowerAt = std::min(labelDistance(lower, end, -unit), half);
        return {QLineF(start, end), start + unit * upperAt, end - unit * lowerAt};
    }

    // How far from `start` on the box's border along `unit` a port number
    // must sit so that its label is clear of the box.
    qreal labelDistance(const QRectF &box, const QPointF &start, const QPointF &unit) const {
        const qreal halfWidth = options_.portLabel.width() / 2 + 2, halfHeight = options_.portLabel.height() / 2 + 2;
        qreal clear = std::numeric_limits<qreal>::max();
        if (unit.y() > 0)
            clear = std::min(clear, (box.bottom() + halfHeight - start.y()) / unit.y());
        if (unit.y() < 0)
            clear = std::min(clear, (box.top() - halfHeight - start.y()) / unit.y());
        if (unit.x() > 0)
            clear = std::min(clear, (box.right() + halfWidth - start.x()) / unit.x());
        if (unit.x() < 0)
            clear = std::min(clear, (box.left() - halfWidth - start.x()) / unit.x());
        return std::max(clear, options_.portDistance);
    }

    // A port looped back to its own switch: a short line out of the box's
    // right side, one per such connection.
    TopologyLine selfLine(int device, int index) const {
        const QRectF &box = map_.boxes[device];
        const qreal step = options_.parallelGap * index;
        const QPointF start(box.right(), box.top() + box.height() / 4 + step);
        const QPointF end(box.right() + options_.columnGap / 2, box.bottom() + options_.rowGap / 2 + step);
        const QPointF label(options_.portLabel.width() / 2 + 2, 0);
        return {QLineF(start, end), start + label, end + label};
    }

    const TopologyLayoutOptions &options_;
    const qreal slotWidth_;
    const qreal rowHeight_;
    TopologyMap map_;
    QList<QList<int>> below_;
    QList<qreal> centreX_;
    qreal nextLeft_ = 0;
};

} // namespace

TopologyMap layOutTopology(const TopologyGraph &graph, const TopologyLayoutOptions &options) {
    return Layout(graph, options).run();
}
