#include "core/files/TemporaryFiles.h"

#include "core/files/FileDescriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TemporaryFiles {

namespace {

constexpr QLatin1StringView Marker(".tmp-");
constexpr qsizetype UniqueLength = 6; // mkstemp's XXXXXX

bool isUniquePart(QStringView text) {
    if (text.size() != UniqueLength)
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')))
            return false;
    }
    return true;
}

// Removes the entry name of the directory dirFd when it is a regular file
// that no writer holds, and still the file that was checked when removed.
bool removeIfLeftover(int dirFd, const QByteArray &name) {
    struct stat seen {};
    // Not followed: a link is never ours, and opening a device could act on it.
    if (::fstatat(dirFd, name.constData(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode))
        return false;
    FileDescriptor fd(::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != seen.st_dev ||
        opened.st_ino != seen.st_ino)
        return false;
    // A writer holds its temporary file locked until the rename: one that
    // is writing now, e.g. another instance in the same directory, keeps it.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    struct stat now {};
    if (::fstatat(dirFd, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != opened.st_dev ||
        now.st_ino != opened.st_ino)
        return false;
    return ::unlinkat(dirFd, name.constData(), 0) == 0;
}

} // namespace

QByteArray templateFor(const QByteArray &path) { return path + QByteArray(Marker.data(), Marker.size()) + "XXXXXX"; }

bool isTemporaryOf(QStringView name, QStringView fileName) {
    const qsizetype prefix = fileName.size() + Marker.size();
    return !fileName.isEmpty() && name.size() == prefix + UniqueLength && name.startsWith(fileName) &&
           name.sliced(fileName.size(), Marker.size()) == Marker && isUniquePart(name.sliced(prefix));
}

QStringList removeLeftovers(const QString &directory, const std::function<bool(QStringView fileName)> &isTarget) {
    QStringList removed;
    const QString where = directory.isEmpty() ? QStringLiteral("/") : directory; // the working directory "/"
    FileDescriptor dirFd(::open(QFile::encodeName(where).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() < 0)
        return removed;
    const QStringList names =
        QDir(where).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const qsizetype markerAt = name.size() - UniqueLength - Marker.size();
        if (markerAt <= 0)
            continue;
        const QStringView target = QStringView(name).first(markerAt);
        if (isTemporaryOf(name, target) && isTarget(target) && removeIfLeftover(dirFd.get(), QFile::encodeName(name)))
            removed.append(name);
    }
    return removed;
}

QStringList removeLeftoversOf(const QString &path) {
    const QFileInfo file(path);
    const QString fileName = file.fileName();
    return removeLeftovers(file.path(), [&](QStringView target) { return target == fileName; });
}

} // namespace TemporaryFiles
