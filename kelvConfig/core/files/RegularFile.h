// Reading and replacing small regular files without surprises: anything
// that is not a regular file (a FIFO, a device, a directory, or a symbolic
// link to one) is refused before it is opened, so nothing blocks; a file
// above MaxSize is refused instead of being loaded; a replacement goes
// through a temporary file and a rename, keeps the old file's owner (where
// the process may change it) and its read and write permission bits only.
#pragma once

#include <QByteArray>
#include <QString>

#include <ctime>
#include <sys/types.h>

namespace RegularFile {

inline constexpr qint64 MaxSize = 4 * 1024 * 1024;

// What changes whenever the file's content can have changed (a rewrite
// through a rename gives a new inode, an edit in place new times).
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    friend bool operator==(const Identity &a, const Identity &b);
};

struct Ownership {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
};

enum class State { Regular, Missing, Refused };

struct Status {
    State state = State::Missing;
    Identity identity;   // Regular only
    Ownership ownership; // Regular only
    QString problem;     // Refused only: why, for a message
};

// Looks at the file (through symbolic links) without opening it.
Status probe(const QString &path);

struct Contents : Status {
    QByteArray bytes; // the whole file, Regular only
};

// The whole file, or why not; identity is the one the bytes were read from.
Contents read(const QString &path);

struct Replaced {
    bool ok = false;
    QString problem; // when not ok
    Identity identity;
};

// Writes content to a temporary file beside path (named and locked as
// TemporaryFiles describes), syncs it to the disk, renames it over path and
// syncs the folder: a crash at any moment leaves the old file or the new
// one, and once this returns the new one stays.
// keep: the ownership of the file being replaced, or nullptr for a new
// file, which is readable and writable by its owner only.
Replaced replace(const QString &path, const QByteArray &content, const Ownership *keep);

// The file with tail added at its end, written the same way: a copy of the
// file and the tail in a temporary file, renamed over it, keeping its
// ownership (a missing file is created with tail alone). A write appended in
// place could be cut short by a kill at any page boundary and leave half
// its text; this leaves the old file or the new one. Appends by several
// processes are serialised by a lock on the file, so none is lost. Any size
// of file (no MaxSize); anything but a regular file is refused.
Replaced append(const QString &path, const QByteArray &tail);

} // namespace RegularFile
