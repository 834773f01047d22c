// The MAC programming log "maclog.ini" in the working directory: a plain
// text file, one line per attempt, appended and never rewritten: every
// append leaves the old log or the old log and the whole new line, whatever
// stops the program meanwhile.
#pragma once

#include <QDateTime>
#include <QString>

// "2026/03/05 14:07:09 " (year, month, day, hour, minute, second, local
// time), the text and a line feed.
QString macLogLine(const QDateTime &when, const QString &text);

// Appends the line, creating the file when missing; false when it cannot be
// written (the log is then skipped without a word, the attempt stands).
bool appendMacLog(const QString &path, const QDateTime &when, const QString &text);
