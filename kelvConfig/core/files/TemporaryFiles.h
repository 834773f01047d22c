// The temporary files of a replacement (RegularFile::replace): named after
// the file they replace, "<name>.tmp-" and six letters or digits from
// mkstemp, created beside it and locked (flock) by their writer until the
// rename. A writer killed before its rename leaves one behind; the next
// start removes those, and nothing else: only regular files of exactly that
// name that no writer holds (a symbolic link, a directory or any other name
// stays, whatever it points to).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace TemporaryFiles {

// The mkstemp template for a replacement of the file at path (encoded).
QByteArray templateFor(const QByteArray &path);

// Whether name is that of a temporary file of a replacement of fileName
// (both without a directory).
bool isTemporaryOf(QStringView name, QStringView fileName);

// Removes, in directory, the temporary files left behind by replacements of
// the files whose names isTarget accepts (an empty directory is "/", as the
// working directory names it). Returns the names removed.
QStringList removeLeftovers(const QString &directory, const std::function<bool(QStringView fileName)> &isTarget);

// The same for the one file at path.
QStringList removeLeftoversOf(const QString &path);

} // namespace TemporaryFiles
