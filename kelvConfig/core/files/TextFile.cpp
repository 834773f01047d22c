#include "core/files/TextFile.h"

#include <QSaveFile>

std::optional<QString> writeTextFile(const QString &path, const QString &text) {
    // A failed write leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return file.errorString();
    file.write(text.toUtf8());
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}
