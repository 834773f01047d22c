#include "core/diag/MacLog.h"

#include "core/files/RegularFile.h"

#include <QFile>

QString macLogLine(const QDateTime &when, const QString &text) {
    const QDate date = when.date();
    const QTime time = when.time();
    return QString::asprintf("%d/%02d/%02d %02d:%02d:%02d ", date.year(), date.month(), date.day(), time.hour(),
                             time.minute(), time.second()) +
           text + QLatin1Char('\n');
}

bool appendMacLog(const QString &path, const QDateTime &when, const QString &text) {
    // A FIFO or a directory in the log's place would block or fail the open.
    if (RegularFile::probe(path).state == RegularFile::State::Refused)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray line = macLogLine(when, text).toLocal8Bit();
    return file.write(line) == line.size();
}
