#include "widgets/TrafficPlot.h"

#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>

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
    value_->setLabelFormat(QStringLiteral("%.1f"));
    plot->addAxis(time_, Qt::AlignBottom);
    plot->addAxis(value_, Qt::AlignLeft);
    for (QLineSeries *series : {rx_, tx_}) {
        series->attachAxis(time_);
        series->attachAxis(value_);
    }
    plot->legend()->setAlignment(Qt::AlignRight);
    setRenderHint(QPainter::Antialiasing);
    setMinimumHeight(160);
    setPoints({}, 600);
}

void TrafficPlot::setSubject(const QString &portLabel, const QString &unit) {
    chart()->setTitle(QStringLiteral("Port %1").arg(portLabel));
    value_->setTitleText(unit);
}

void TrafficPlot::setPoints(const QList<TrafficHistory::Point> &points, double windowSeconds) {
    QList<QPointF> rx, tx;
    double top = 0;
    for (const TrafficHistory::Point &point : points) {
        rx.append({point.seconds, point.rx});
        tx.append({point.seconds, point.tx});
        top = std::max({top, point.rx, point.tx});
    }
    rx_->replace(rx);
    tx_->replace(tx);
    const double end = points.isEmpty() ? windowSeconds : std::max(points.last().seconds, windowSeconds);
    time_->setRange(end - windowSeconds, end);
    value_->setRange(0, top > 0 ? top * 1.1 : 1);
}
