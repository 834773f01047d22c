#include "core/status/TrafficHistory.h"

using MibCounter::MaxPorts;

void TrafficHistory::add(int port, const Point &point) {
    if (port < 0 || port >= MaxPorts)
        return;
    QList<Point> &points = points_[size_t(port)];
    points.append(point);
    while (!points.isEmpty() && points.first().seconds < point.seconds - window_)
        points.removeFirst();
}

void TrafficHistory::clear() {
    for (QList<Point> &points : points_)
        points.clear();
}
