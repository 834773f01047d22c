// The receive and transmit rate of one port over the last minutes, as two
// lines of a Qt Charts chart. It only draws what it is given.
#pragma once

#include "core/status/TrafficHistory.h"

#include <QtCharts/QChartView>

class QLineSeries;
class QValueAxis;

// The vertical axis for values up to `top`: values are divided by `divisor`
// and shown with `prefix` ("", "k", "M", "G") in the title; the axis runs
// from 0 to `max` in `ticks` round steps (0, 20, 40, 60, 80).
struct PlotScale {
    double divisor = 1;
    QString prefix;
    double max = 1;
    int ticks = 2;
};
// `scaled`: false for percentages, which keep their unit.
PlotScale plotScaleFor(double top, bool scaled = true);

class TrafficPlot : public QChartView {
    Q_OBJECT
public:
    explicit TrafficPlot(QWidget *parent = nullptr);

    // Title (the port) and the unit of the vertical axis ("Bytes/s", "%";
    // a percentage is never shown in thousands).
    void setSubject(const QString &portLabel, const QString &unit);
    // Replaces the lines by these points; the horizontal axis shows the
    // plot's window up to the last point.
    void setPoints(const QList<TrafficHistory::Point> &points, double windowSeconds);

    QLineSeries *rxSeries() const { return rx_; }
    QLineSeries *txSeries() const { return tx_; }
    QValueAxis *valueAxis() const { return value_; }
    // Below this the axis labels and titles are elided.
    static constexpr int ReadableHeight = 220;

private:
    QLineSeries *rx_;
    QLineSeries *tx_;
    QValueAxis *time_;
    QValueAxis *value_;
    QString unit_;
};
