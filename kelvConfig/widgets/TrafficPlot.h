// The receive and transmit rate of one port over the last minutes, as two
// lines of a Qt Charts chart. It only draws what it is given.
#pragma once

#include "core/status/PortCounterTable.h"

#include <QtCharts/QChartView>

class QLineSeries;
class QValueAxis;

class TrafficPlot : public QChartView {
    Q_OBJECT
public:
    explicit TrafficPlot(QWidget *parent = nullptr);

    // Title (the port) and the unit of the vertical axis.
    void setSubject(const QString &portLabel, const QString &unit);
    // Replaces the lines by these points; the horizontal axis shows the
    // plot's window up to the last point.
    void setPoints(const QList<TrafficHistory::Point> &points, double windowSeconds);

    QLineSeries *rxSeries() const { return rx_; }
    QLineSeries *txSeries() const { return tx_; }

private:
    QLineSeries *rx_;
    QLineSeries *tx_;
    QValueAxis *time_;
    QValueAxis *value_;
};
