#include "core/files/FileWriteLock.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {

// The folder with its links resolved, and the name in it: what a rename
// replaces. A folder that does not exist keeps its absolute, cleaned path.
QString fileKey(const QString &path) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return (canonical.isEmpty() ? QDir::cleanPath(folder) : canonical) + QLatin1Char('/') + info.fileName();
}

struct Locks {
    std::mutex mutex;
    QHash<QString, std::weak_ptr<std::mutex>> byFile;
};

std::shared_ptr<std::mutex> mutexFor(const QString &path) {
    static Locks locks;
    const QString key = fileKey(path);
    std::lock_guard guard(locks.mutex);
    if (std::shared_ptr<std::mutex> held = locks.byFile.value(key).lock())
        return held;
    // Forget the files nobody writes now before the table grows.
    if (locks.byFile.size() >= 64)
        locks.byFile.removeIf(
            [](QHash<QString, std::weak_ptr<std::mutex>>::iterator entry) { return entry.value().expired(); });
    auto created = std::make_shared<std::mutex>();
    locks.byFile.insert(key, created);
    return created;
}

} // namespace

FileWriteLock::FileWriteLock(const QString &path) : mutex_(mutexFor(path)), lock_(*mutex_) {}
