// Temporary files that killed writers leave behind: a start removes exactly
// those of the settings file and of the configuration files, and nothing
// that merely looks like one.
#include "core/files/RegularFile.h"
#include "core/files/Settings.h"
#include "core/files/TemporaryFiles.h"
#include "core/program/ProgramStart.h"
#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "support/ScopedWorkingDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

struct Fixture {
    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    FakeNetwork network;
};

TEST(LeftoverTemporaryFiles, StartRemovesOnlyTheLeftoversOfItsOwnFiles) {
    enum Kind { Regular, Directory, LinkToFile, Fifo, HeldByWriter, InSubdirectory };
    struct Case {
        const char *name;
        Kind kind;
        bool removed;
    };
    const Case cases[] = {
        {"kelv.ini.tmp-a1B2c3", Regular, true},
        {"kelv.ini.tmp-ZZZZZZ", Regular, true},
        {"kelv.ini.tmp-000000", Regular, true},
        {"0A_1B_2C_3D_4E_5F.kcf.tmp-Qw3rty", Regular, true},
        {"FF_FF_FF_FF_FF_FF.kcf.tmp-abcdef", Regular, true},
        // Other names: a user's files, other programs' files.
        {"kelv.ini", Regular, false},
        {"kelv.ini.backup", Regular, false},
        {"kelv.ini.a1B2c3", Regular, false},
        {"kelv.ini.tmp-a1B2c", Regular, false},
        {"kelv.ini.tmp-a1B2c3d", Regular, false},
        {"kelv.ini.tmp-a1_2c3", Regular, false},
        {"kelv.ini.tmp-a1.2c3", Regular, false},
        {"kelv.ini.tmp-", Regular, false},
        {"KELV.INI.tmp-a1B2c3", Regular, false},
        {"xkelv.ini.tmp-a1B2c3", Regular, false},
        {"other.ini.tmp-a1B2c3", Regular, false},
        {"maclog.ini.tmp-a1B2c3", Regular, true},
        {"maclog.ini.tmp-a1B2c3.ini", Regular, false},
        {"notes.kcf.tmp-abcdef", Regular, false},
        {"0a_1b_2c_3d_4e_5f.kcf.tmp-abcdef", Regular, false},
        {"0A_1B_2C_3D_4E.kcf.tmp-abcdef", Regular, false},
        {"0A_1B_2C_3D_4E_5F.kcf.bak.tmp-abcdef", Regular, false},
        {".tmp-abcdef", Regular, false},
        // Our names, but not a leftover regular file of ours.
        {"kelv.ini.tmp-dirdir", Directory, false},
        {"kelv.ini.tmp-linkxx", LinkToFile, false},
        {"kelv.ini.tmp-fifoxx", Fifo, false},
        {"kelv.ini.tmp-writer", HeldByWriter, false},
        {"kelv.ini.tmp-subdir", InSubdirectory, false},
    };
    Fixture f;
    writeFile(f.dir.file("kelv.ini"), "[S]\nk=1\n");
    const QString linkTarget = f.dir.file("target-of-link");
    writeFile(linkTarget, "target");
    ASSERT_TRUE(QDir().mkdir(f.dir.file("sub")));
    int heldFd = -1;
    for (const Case &c : cases) {
        const QString path = f.dir.file(c.name);
        switch (c.kind) {
        case Regular:
            if (!QFile::exists(path))
                writeFile(path, c.name);
            break;
        case Directory: ASSERT_TRUE(QDir().mkdir(path)); break;
        case LinkToFile: ASSERT_TRUE(QFile::link(linkTarget, path)); break;
        case Fifo: ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); break;
        case HeldByWriter:
            writeFile(path, c.name);
            heldFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(heldFd, 0);
            ASSERT_EQ(::flock(heldFd, LOCK_EX), 0);
            break;
        case InSubdirectory: writeFile(f.dir.file(QStringLiteral("sub/") + c.name), c.name); break;
        }
    }

    startProgram(f.dir.path(), {}, runsInstalled(), f.network);
    ::close(heldFd);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = f.dir.file((c.kind == InSubdirectory ? QStringLiteral("sub/") : QString()) + c.name);
        struct stat st {};
        const bool present = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
        EXPECT_EQ(present, !c.removed);
        if (c.kind == Regular && present && QString::fromLatin1(c.name) != "kelv.ini") {
            EXPECT_EQ(contentOf(path), QByteArray(c.name));
        }
    }
    EXPECT_EQ(contentOf(f.dir.file("kelv.ini")), "[S]\nk=1\n");
    EXPECT_EQ(contentOf(linkTarget), "target");
}

// A settings file named elsewhere (a tool's option): its own leftovers go,
// those beside it of kelv.ini stay, as do the working directory's of it.
TEST(LeftoverTemporaryFiles, NamedSettingsFileHasItsLeftoversRemovedInItsOwnDirectory) {
    Fixture f;
    ASSERT_TRUE(QDir().mkdir(f.dir.file("etc")));
    const QString settings = f.dir.file("etc/tool.ini");
    for (const char *name : {"etc/tool.ini.tmp-abc123", "etc/kelv.ini.tmp-abc123", "tool.ini.tmp-abc123"})
        writeFile(f.dir.file(name), name);

    startProgram(f.dir.path(), settings, runsInstalled(), f.network);

    EXPECT_FALSE(QFile::exists(f.dir.file("etc/tool.ini.tmp-abc123")));
    EXPECT_TRUE(QFile::exists(f.dir.file("etc/kelv.ini.tmp-abc123")));
    EXPECT_TRUE(QFile::exists(f.dir.file("tool.ini.tmp-abc123")));
}

// What a replacement leaves while it writes is what the cleanup recognises,
// and a finished replacement leaves nothing.
TEST(LeftoverTemporaryFiles, ReplacementTemporaryNamesAreRecognised) {
    Fixture f;
    const QString path = f.dir.file("kelv.ini");
    ASSERT_TRUE(RegularFile::replace(path, "[S]\nk=2\n", nullptr).ok);
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"kelv.ini"});

    QByteArray temp = TemporaryFiles::templateFor(QFile::encodeName(path));
    const int fd = ::mkstemp(temp.data());
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QString name = QFileInfo(QFile::decodeName(temp)).fileName();
    EXPECT_TRUE(TemporaryFiles::isTemporaryOf(name, u"kelv.ini")) << name.toStdString();
    EXPECT_EQ(TemporaryFiles::removeLeftoversOf(path), QStringList{name});
    EXPECT_EQ(contentOf(path), "[S]\nk=2\n");
}

} // namespace
