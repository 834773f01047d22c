#include "widgets/TrafficPlot.h"

#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>

PlotScale plotScaleFor(double top, bool scaled) {
    PlotScale scale;
    if (scaled) {
        static const struct {
            double divisor;
            const char *prefix;
        } units[] = {{1e9, "G"}, {1e6, "M"}, {1e3, "k"}};
        for (const auto &unit : units)
            if (top >= unit.divisor) {
                scale.divisor = unit.divisor;
                scale.prefix = QString::fromLatin1(unit.prefix);
                break;
            }
    }
    const double value = top / scale.divisor;
    if (!(value > 0))
        return scale; // 0 to 1 in one step
    // About four steps of 1, 2 or 5 times a power of ten.
    const double rough = value / 4;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    double step = magnitude * 10;
    for (double factor : {1.0, 2.0, 5.0})
        if (rough <= factor * magnitude) {
            step = factor * magnitude;
            break;
        }
    const int steps = std::max(1, int(std::ceil(value / step - 1e-9)));
    scale.max = steps * step;
    scale.ticks = steps + 1;
    return scale;
}

TrafficPlot::TrafficPlot(QWidget *parent)
    : QChartView(new QChart, parent), rx_(new QLineSeries), tx_(new QLineSeries), time_(new QValueAxis),
      value_(new QValueAxis) {
    rx_->setName(QStringLiteral("Rx"));
    tx_->setName(QStringLiteral("Tx"));
    QChart *plot = chart();
    plot->addSeries(rx_);
    plot->addSeries(tx_);
    time_->setTitleText(QStringLiteral("seconds"));
    time_->setLabelFormat(QStringLiteral("%d"));
    value_->setLabelFormat(QStringLiteral("%g"));
    plot->addAxis(time_, Qt::AlignBottom);
    plot->addAxis(value_, Qt::AlignLeft);
    for (QLineSeries *series : {rx_, tx_}) {
        series->attachAxis(time_);
        series->attachAxis(value_);
    }
    plot->legend()->setAlignment(Qt::AlignRight);
    setRenderHint(QPainter::Antialiasing);
    setMinimumHeight(ReadableHeight);
    setPoints({}, 600);
}

void TrafficPlot::setSubject(const QString &portLabel, const QString &unit) {
    chart()->setTitle(QStringLiteral("Port %1").arg(portLabel));
    unit_ = unit;
    value_->setTitleText(unit);
}

void TrafficPlot::setPoints(const QList<TrafficHistory::Point> &points, double windowSeconds) {
    double top = 0;
    for (const TrafficHistory::Point &point : points)
        top = std::max({top, point.rx, point.tx});
    const PlotScale scale = plotScaleFor(top, unit_ != QLatin1String("%"));
    QList<QPointF> rx, tx;
    for (const TrafficHistory::Point &point : points) {
        rx.append({point.seconds, point.rx / scale.divisor});
        tx.append({point.seconds, point.tx / scale.divisor});
    }
    value_->setTitleText(scale.prefix + unit_);
    rx_->replace(rx);
    tx_->replace(tx);
    const double end = points.isEmpty() ? windowSeconds : std::max(points.last().seconds, windowSeconds);
    time_->setRange(end - windowSeconds, end);
    value_->setRange(0, scale.max);
    value_->setTickCount(scale.ticks);
}
