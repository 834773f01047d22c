// Script files of the script console: plain text, one command per line,
// lines ended by CR or CR LF.
//
// A carriage return ends a line; line feeds and the byte 0x1A (an old
// end-of-file mark) are skipped; every other byte belongs to the line.
// Bytes after the last carriage return are no line, so a file with LF-only
// line ends holds no command at all.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

QList<QByteArray> scriptLines(QByteArrayView content);

// The lines of the file at path; nothing when it cannot be read (missing,
// not a regular file, unreadable, or above RegularFile::MaxSize).
std::optional<QList<QByteArray>> readScriptFile(const QString &path);
