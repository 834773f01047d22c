#include "widgets/WriteReport.h"

#include "core/files/Settings.h"

#include <QStringList>

namespace {
WriteReportSink &sink() {
    static WriteReportSink installed;
    return installed;
}
} // namespace

QString writeReportText(const WriteReport &report) {
    if (!report.text.isEmpty())
        return report.text;
    const QString at = report.at.toString(QStringLiteral("HH:mm"));
    const QString target = switchLabel(report.mac);
    return report.ok ? QStringLiteral("%1 written to %2 at %3").arg(report.what, target, at)
                     : QStringLiteral("Writing %1 to %2 failed at %3").arg(report.what, target, at);
}

QString switchLabel(const MacAddress &mac) {
    const QString name = switchName(mac.text());
    return name == Ini::NoName ? mac.text() : name;
}

QString writeSubjectOfCaption(const QString &caption) {
    QStringList words = caption.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Later words lose a leading capital; words in capitals ("MAC") keep theirs.
    for (int i = 1; i < words.size(); ++i)
        if (words[i].size() > 1 && words[i].mid(1) == words[i].mid(1).toLower())
            words[i][0] = words[i][0].toLower();
    return words.join(QLatin1Char(' '));
}

void reportWrite(const QString &what, const MacAddress &mac, bool ok) {
    if (sink())
        sink()(WriteReport{what, mac, ok, QTime::currentTime()});
}

void reportSwitchOutcome(const QString &text, const MacAddress &mac) {
    if (sink())
        sink()(WriteReport{QString(), mac, true, QTime::currentTime(), text});
}

void setWriteReportSink(WriteReportSink newSink) { sink() = std::move(newSink); }
