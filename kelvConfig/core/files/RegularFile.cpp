#include "core/files/RegularFile.h"

#include "core/files/FileDescriptor.h"
#include "core/files/TemporaryFiles.h"

#include <QFile>

#include <algorithm>
#include <functional>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

namespace {

QString systemError(const char *what, int error) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what), qt_error_string(error));
}

const char *kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a plain file";
}

Identity identityOf(const struct stat &st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }

QString tooLarge() { return QStringLiteral("larger than %1 MiB").arg(MaxSize / (1024 * 1024)); }

// Refuses what the file's status shows: not regular, or too large.
Status statusOf(const struct stat &st) {
    Status status;
    if (!S_ISREG(st.st_mode)) {
        status.state = State::Refused;
        status.problem = QStringLiteral("not a regular file but %1").arg(QLatin1String(kindOf(st.st_mode)));
    } else if (st.st_size > MaxSize) {
        status.state = State::Refused;
        status.problem = tooLarge();
    } else {
        status.state = State::Regular;
        status.identity = identityOf(st);
        status.ownership = {st.st_uid, st.st_gid, st.st_mode};
    }
    return status;
}

Status failed(int error) {
    Status status;
    status.state = error == ENOENT ? State::Missing : State::Refused;
    if (status.state == State::Refused)
        status.problem = systemError("cannot be read", error);
    return status;
}

bool writeAll(int fd, const QByteArray &content) {
    for (qsizetype done = 0; done < content.size();) {
        ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

bool operator==(const Identity &a, const Identity &b) {
    auto same = [](const timespec &x, const timespec &y) { return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec; };
    return a.device == b.device && a.inode == b.inode && a.size == b.size && same(a.modified, b.modified) &&
           same(a.changed, b.changed);
}

Status probe(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return failed(errno);
    return statusOf(st);
}

Contents read(const QString &path) {
    Contents contents;
    static_cast<Status &>(contents) = probe(path);
    if (contents.state != State::Regular)
        return contents;
    // Non-blocking, in case a FIFO took the file's place since the probe.
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        static_cast<Status &>(contents) = failed(errno);
        return contents;
    }
    static_cast<Status &>(contents) = statusOf(st);
    if (contents.state != State::Regular)
        return contents;
    // The size is a hint only: files of /proc show 0, a file may grow meanwhile.
    contents.bytes.resize(qsizetype(st.st_size) + 1);
    qsizetype done = 0;
    for (;;) {
        if (done == contents.bytes.size()) {
            if (done > MaxSize) {
                contents = {};
                contents.state = State::Refused;
                contents.problem = tooLarge();
                return contents;
            }
            contents.bytes.resize(std::min<qsizetype>(MaxSize + 1, done * 2 + 4096));
        }
        ssize_t n = ::read(fd.get(), contents.bytes.data() + done, size_t(contents.bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int error = errno;
            contents = {};
            static_cast<Status &>(contents) = failed(error);
            return contents;
        }
        if (n == 0)
            break;
        done += n;
    }
    contents.bytes.truncate(done);
    return contents;
}

namespace {

// Makes a rename in the folder of `path` last through a crash. A folder that
// cannot be synced (a file system without it) leaves the rename to the
// kernel: a crash then shows the old file or the new one, still never a part.
void syncFolderOf(const QByteArray &path) {
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.first(slash);
    FileDescriptor fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        (void)::fsync(fd.get());
}

// Copies everything from `from` (at its start) to `to`.
bool copyAll(int from, int to) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!writeAll(to, QByteArray::fromRawData(buffer, qsizetype(n))))
            return false;
    }
}

// One attempt of replacing target by what fill writes into a temporary file
// beside it; retry: the temporary file vanished before the rename (the
// leftover cleanup of a starting instance took it), so another attempt can
// work.
Replaced replaceOnce(const QByteArray &target, const std::function<bool(int fd)> &fill, const Ownership *keep,
                     bool &retry) {
    Replaced result;
    QByteArray temp = TemporaryFiles::templateFor(target);
    FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        result.problem = systemError("cannot create a temporary file beside it", errno);
        return result;
    }
    // Held until the descriptor closes: the leftover cleanup keeps a
    // temporary file that a writer still holds.
    (void)::flock(fd.get(), LOCK_EX | LOCK_NB);
    auto fail = [&](const char *what) {
        result.problem = systemError(what, errno);
        ::unlink(temp.constData());
        return result;
    };
    if (keep && ::fchown(fd.get(), keep->owner, keep->group) != 0)
        (void)::fchown(fd.get(), uid_t(-1), keep->group); // another's file: its group at least, when ours
    // Read and write bits only: a rewrite never makes anything executable or setuid.
    if (::fchmod(fd.get(), keep ? (keep->mode & 0666) : 0600) != 0)
        return fail("cannot set the permissions of the temporary file");
    if (!fill(fd.get()) || ::fsync(fd.get()) != 0)
        return fail("cannot write the temporary file");
    if (::rename(temp.constData(), target.constData()) != 0) {
        retry = errno == ENOENT;
        return fail("cannot replace the file");
    }
    syncFolderOf(target);
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0)
        result.identity = identityOf(st);
    result.ok = true;
    return result;
}

Replaced replaceWith(const QByteArray &target, const std::function<bool(int fd)> &fill, const Ownership *keep) {
    Replaced result;
    for (int attempt = 0; attempt < 3; ++attempt) {
        bool retry = false;
        result = replaceOnce(target, fill, keep, retry);
        if (!retry)
            break;
    }
    return result;
}

} // namespace

Replaced replace(const QString &path, const QByteArray &content, const Ownership *keep) {
    return replaceWith(
        QFile::encodeName(path), [&](int fd) { return writeAll(fd, content); }, keep);
}

Replaced append(const QString &path, const QByteArray &tail) {
    const QByteArray target = QFile::encodeName(path);
    for (;;) {
        // Non-blocking, in case a FIFO took the file's place since a probe.
        FileDescriptor old(::open(target.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (old.get() < 0 && errno != ENOENT) {
            Replaced result;
            result.problem = systemError("cannot be read", errno);
            return result;
        }
        if (old.get() < 0)
            return replace(path, tail, nullptr);
        struct stat st {};
        if (::fstat(old.get(), &st) != 0) {
            Replaced result;
            result.problem = systemError("cannot be read", errno);
            return result;
        }
        if (!S_ISREG(st.st_mode)) {
            Replaced result;
            result.problem = statusOf(st).problem;
            return result;
        }
        // Appends of other processes wait here; the one that waited goes on
        // from the file as the other left it.
        if (::flock(old.get(), LOCK_EX) != 0) {
            Replaced result;
            result.problem = systemError("cannot be locked", errno);
            return result;
        }
        struct stat now {};
        if (::stat(target.constData(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)
            continue; // replaced meanwhile: append to the new file
        const Ownership keep{st.st_uid, st.st_gid, st.st_mode};
        return replaceWith(
            target, [&](int fd) { return copyAll(old.get(), fd) && writeAll(fd, tail); }, &keep);
    }
}

} // namespace RegularFile
