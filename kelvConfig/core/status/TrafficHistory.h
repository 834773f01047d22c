#pragma once

#include "core/status/PortCounterTable.h"

#include <QList>

#include <array>

// The rate history of the ports for the traffic plot, over a sliding window.
class TrafficHistory {
public:
    struct Point {
        double seconds; // since the history started
        double rx;
        double tx;
    };
    explicit TrafficHistory(double windowSeconds = 600) : window_(windowSeconds) {}
    void add(int port, const Point &point);
    const QList<Point> &points(int port) const { return points_[size_t(port)]; }
    void clear();
    double windowSeconds() const { return window_; }

private:
    double window_;
    std::array<QList<Point>, MibCounter::MaxPorts> points_{};
};
