#include "core/diag/MacLog.h"

#include "core/files/RegularFile.h"

QString macLogLine(const QDateTime &when, const QString &text) {
    const QDate date = when.date();
    const QTime time = when.time();
    return QString::asprintf("%d/%02d/%02d %02d:%02d:%02d ", date.year(), date.month(), date.day(), time.hour(),
                             time.minute(), time.second()) +
           text + QLatin1Char('\n');
}

bool appendMacLog(const QString &path, const QDateTime &when, const QString &text) {
    // Through a copy and a rename: an append in place cut short by a crash
    // would leave half a line.
    return RegularFile::append(path, macLogLine(when, text).toLocal8Bit()).ok;
}
