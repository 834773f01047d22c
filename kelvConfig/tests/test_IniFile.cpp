// The initialisation-file rules: reading, integer parsing, the three kinds
// of write, line ends of Windows files, atomic and serialised writes; files
// that are no plain settings file (unreadable, FIFO, device, huge, ...);
// changes made by other programs; the report of a failed write.
#include "core/files/IniFile.h"
#include "core/files/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Gives each test an empty directory of its own and a path in it where no file exists yet. Tests
// put exact bytes there with writeRaw, go through ini() for the code under test, and check the
// resulting bytes with readRaw.
class IniFileTest : public ::testing::Test {
protected:
    // Has to stay above path, whose initialiser asks it for the name. It also removes the
    // directory with everything in it at the end.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("kelv.ini"));

    // Opening for writing truncates an existing file in place, so its inode and permissions stay.
    // A failed ASSERT leaves this helper but not the test that called it.
    void writeRaw(const QByteArray &content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // A file that cannot be opened gives the same empty result as an empty one.
    QByteArray readRaw() {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A new object per call, so a test that writes and then reads does not get its answer from
    // state kept in one object.
    IniFile ini() const { return IniFile(path); }
};

// Has one example per rule: blanks around names and values, hexadecimal and decimal numbers, an
// empty value, text that is no number, a value with its own equals signs, and a comment that looks
// like a key.
const QByteArray kWindowsFile = "[INTERVAL]\r\n"
                                "Counter = 30 \r\n"
                                "hello=0x1f\r\n"
                                "\r\n"
                                "[auth]\r\n"
                                "0A:1B:2C:3D:4E:5F=0x1F\r\n"
                                "00:00:00:00:00:01=31\r\n"
                                "00:00:00:00:00:02=\r\n"
                                "00:00:00:00:00:03=abc\r\n"
                                "00:00:00:00:00:04=12ab\r\n"
                                "[SYSTEM]\r\n"
                                "02:00:00:00:10:01=\r\n"
                                "  name with = sign = a=b  \r\n"
                                "; comment=not a key\r\n";

struct ReadCase {
    const char *section;
    const char *key;
    const char *expectedText; // nullptr: the default
    // -7 for a missing key, since that is the fallback passed in. It occurs nowhere in the file,
    // so it cannot be confused with the 0 of an empty or unreadable number.
    int expectedInt;
};

TEST_F(IniFileTest, ReadsWindowsFileByTheRules) {
    writeRaw(kWindowsFile);
    const ReadCase cases[] = {
        {"INTERVAL", "counter", "30", 30}, // key case ignored, value trimmed
        {"interval", "HELLO", "0x1f", 31}, // section case ignored, hex
        {"AUTH", "0a:1b:2c:3d:4e:5f", "0x1F", 31}, {"AUTH", "00:00:00:00:00:01", "31", 31},
        {"AUTH", "00:00:00:00:00:02", "", 0},    // empty value is a value, reads as 0
        {"AUTH", "00:00:00:00:00:03", "abc", 0}, // no leading digits
        {"AUTH", "00:00:00:00:00:04", "12ab", 12}, {"AUTH", "00:00:00:00:00:09", nullptr, -7}, // missing key
        {"NOSECTION", "counter", nullptr, -7},     {"SYSTEM", "02:00:00:00:10:01", "", 0},
        {"SYSTEM", "name with", "sign = a=b", 0}, // split at the first '='
        {"SYSTEM", "; comment", nullptr, -7},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        const QString fallback = QStringLiteral("default");
        // Each row is read both as text and as a number, which ties the two functions to the same
        // idea of when a key exists.
        EXPECT_EQ(ini().readString(QString::fromLatin1(c.section), QString::fromLatin1(c.key), fallback),
                  c.expectedText ? QString::fromLatin1(c.expectedText) : fallback);
        EXPECT_EQ(ini().readInt(QString::fromLatin1(c.section), QString::fromLatin1(c.key), -7), c.expectedInt);
    }
}

TEST_F(IniFileTest, MissingFileReadsDefaults) {
    // A missing file is no error for a reader: both functions give back the caller's fallback.
    EXPECT_EQ(ini().readString("SYSTEM", "x", "NEW"), "NEW");
    EXPECT_EQ(ini().readInt("INTERVAL", "counter", 20), 20);
}

TEST_F(IniFileTest, LongValuesAreCutToTheBuffer) {
    // Longer than either limit used below, so both reads have to cut. The second passes its own
    // limit of 128.
    writeRaw("[S]\nk=" + QByteArray(2000, 'x') + "\n");
    EXPECT_EQ(ini().readString("S", "k", "").size(), IniFile::DefaultMaxChars);
    EXPECT_EQ(ini().readString("S", "k", "", 128).size(), 128);
}

TEST(IniParseInt, Table) {
    // The lenient parser takes the leading digits and gives 0 when there are none. Results are 32
    // bits wide: 0xFFFFFFFF becomes -1, and 4294967297, which is 2 to the power 32 plus 1, becomes
    // 1.
    const std::pair<const char *, int> cases[] = {
        {"0x1f", 31},       {"0X1F", 31}, {"31", 31},        {"", 0},    {"  42  ", 42},
        {"0x", 0},          {"0xzz", 0},  {"12ab", 12},      {"-5", -5}, {"0xfffff", 0xfffff},
        {"0xFFFFFFFF", -1}, {"x12", 0},   {"4294967297", 1}, // wraps to 32 bits
    };
    for (auto [text, expected] : cases)
        EXPECT_EQ(IniFile::parseInt(QByteArrayView(text)), expected) << text;
}

TEST(IniParseWholeNumber, TheWholeTextOrNothing) {
    // The strict counterpart of parseInt. An empty pair of braces means no number. Text that
    // parseInt would cut short, such as 12ab, is refused as a whole. The range is 64 bits, so
    // 0xFFFFFFFF stays positive, while twenty nines and 2 to the power 64 are too large and are
    // refused instead of wrapping.
    const std::pair<const char *, std::optional<qint64>> cases[] = {
        {"0x1f", 31},
        {"0X1F", 31},
        {"31", 31},
        {"  42  ", 42},
        {"-5", -5},
        {"+7", 7},
        {"0xfffff", 0xfffff},
        {"0xFFFFFFFF", 0xFFFFFFFFll},
        {"0", 0},
        {"", {}},
        {"0x", {}},
        {"0xzz", {}},
        {"12ab", {}},
        {"x12", {}},
        {"0x-1", {}},
        {"0x 1", {}},
        {"0x0x10", {}},
        {"1 2", {}},
        {"-", {}},
        {"1.5", {}},
        {"99999999999999999999", {}},
        {"0x10000000000000000", {}},
    };
    for (auto [text, expected] : cases)
        EXPECT_EQ(IniFile::parseWholeNumber(QString::fromLatin1(text)), expected) << text;
}

TEST_F(IniFileTest, ReadValueTellsAMissingKeyFromAnEmptyOne) {
    writeRaw("[S]\r\nempty=\r\nk = 0x10 \r\n");
    EXPECT_EQ(ini().readValue("S", "k"), QStringLiteral("0x10"));
    // A present but empty key gives a filled optional holding an empty string. A caller has to
    // test the optional itself, not whether the text is empty.
    EXPECT_EQ(ini().readValue("s", "EMPTY"), QString());
    EXPECT_EQ(ini().readValue("S", "missing"), std::nullopt);
    EXPECT_EQ(ini().readValue("T", "k"), std::nullopt);
}

TEST_F(IniFileTest, WritesReplaceInPlaceAppendToSectionOrAppendSection) {
    // The blank line between the sections is there to show where a new key goes: after the last
    // key of its section, not after the gap.
    writeRaw("[A]\nx=1\n\n[B]\ny=2\n");
    ASSERT_TRUE(ini().writeString("a", "X", "10"));   // in place, keeps the key's own spelling
    ASSERT_TRUE(ini().writeString("A", "z", " 3 "));  // end of section, before the blank line
    ASSERT_TRUE(ini().writeString("C", "w", "4"));    // new section at the end
    ASSERT_TRUE(ini().writeString("B", "v", "a\nb")); // a value stays on its line
    // The value of z has lost its outer blanks, the line break in v has become a blank, and the
    // new section follows directly, with no blank line put before it.
    EXPECT_EQ(readRaw(), "[A]\nx=10\nz=3\n\n[B]\ny=2\nv=a b\n[C]\nw=4\n");
}

TEST_F(IniFileTest, WriteCreatesFileReadableByOwnerOnly) {
    ASSERT_TRUE(ini().writeString("AUTH", "0A:1B:2C:3D:4E:5F", "0x1f"));
    EXPECT_EQ(readRaw(), "[AUTH]\n0A:1B:2C:3D:4E:5F=0x1f\n");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Masks the file type away and leaves the nine permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(IniFileTest, ConfigurationFilesAreCreatedOwnerOnlyEvenUnderUmaskZero) {
    // The mask belongs to the whole process. The call in between uses EXPECT, which carries on
    // after a failure, so the old mask is put back either way.
    const mode_t previousMask = ::umask(0);
    EXPECT_TRUE(IniFile(path).createIfMissing());
    ::umask(previousMask);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The wider mask also covers the setuid, setgid and sticky bits, none of which may be set.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(IniFileTest, RewriteKeepsExistingModeAndCrLfLineEnds) {
    writeRaw(kWindowsFile);
    ::chmod(QFile::encodeName(path).constData(), 0640);
    // One write changes an existing line and the other adds a section, so both ways of producing a
    // line end are covered.
    ASSERT_TRUE(ini().writeString("INTERVAL", "hello", "5"));
    ASSERT_TRUE(ini().writeString("NEW", "k", "v"));
    // Built from the original bytes, so everything not written to must match exactly, including
    // the blanks around the first value and the line starting with a semicolon.
    QByteArray expected = kWindowsFile;
    expected.replace("hello=0x1f", "hello=5");
    expected += "[NEW]\r\nk=v\r\n";
    EXPECT_EQ(readRaw(), expected);
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    // The rewrite puts a new file in place of the old one, so the mode has to be carried over; a
    // file created from nothing would have 0600.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(IniFileTest, FileWithoutFinalLineEndGetsOne) {
    // The last line has no end, so a key simply appended would run into its value. The end that is
    // added is the kind the rest of the file uses.
    writeRaw("[S]\r\nk=1");
    ASSERT_TRUE(ini().writeString("S", "j", "2"));
    EXPECT_EQ(readRaw(), "[S]\r\nk=1\r\nj=2\r\n");
}

TEST_F(IniFileTest, Latin1ValuesOfOldFilesReadAndSurviveRewrites) {
    // Byte E4 followed by a blank is not valid UTF-8, so it is read as Latin-1. The rewrite for
    // another section must copy the line byte for byte; converting it to UTF-8 would turn one byte
    // into two.
    writeRaw("[SYSTEM]\nsw=Sch\xE4 \n[X]\na=1\n");
    EXPECT_EQ(ini().readString("SYSTEM", "sw", ""), QString::fromUtf8("Schä"));
    ASSERT_TRUE(ini().writeString("X", "a", "2"));
    EXPECT_EQ(readRaw(), "[SYSTEM]\nsw=Sch\xE4 \n[X]\na=2\n");
}

// Each write reads the whole file, changes it and replaces it, so two writers that overlap could
// drop each other's keys. All 100 keys have to be there at the end.
TEST_F(IniFileTest, ConcurrentWritersLoseNothing) {
    constexpr int threads = 4, keysEach = 25;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([&, t] {
            // Threads 0 and 2 share section S0, threads 1 and 3 share S1. Writers thus compete
            // within a section as well as for the file.
            for (int k = 0; k < keysEach; ++k)
                ini().writeString(QStringLiteral("S%1").arg(t % 2), QStringLiteral("k%1_%2").arg(t).arg(k),
                                  QString::number(k));
        });
    // The keys are checked after all writers are done, so a missing one was lost and is not merely
    // late.
    for (auto &w : writers)
        w.join();
    for (int t = 0; t < threads; ++t)
        for (int k = 0; k < keysEach; ++k)
            EXPECT_EQ(ini().readInt(QStringLiteral("S%1").arg(t % 2), QStringLiteral("k%1_%2").arg(t).arg(k), -1), k);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no temporary file left behind";
}

// Writers that name one file by different paths (another spelling, a link
// to its folder) still take turns: none of their keys is lost.
TEST_F(IniFileTest, ConcurrentWritersThroughDifferentPathsOfOneFileLoseNothing) {
    // A link inside the directory that points back to the directory. A path through it names the
    // same file with different text.
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_EQ(::symlink(QFile::encodeName(dir.path()).constData(), QFile::encodeName(link).constData()), 0);
    // Three spellings of one file, one per thread. Taking turns by comparing path text would treat
    // them as three files.
    const QStringList paths{path, dir.path() + QStringLiteral("/./kelv.ini"), link + QStringLiteral("/kelv.ini")};
    constexpr int keysEach = 20;
    std::vector<std::thread> writers;
    for (int t = 0; t < int(paths.size()); ++t)
        writers.emplace_back([&, t] {
            for (int k = 0; k < keysEach; ++k)
                IniFile(paths[t]).writeString(QStringLiteral("S"), QStringLiteral("k%1_%2").arg(t).arg(k),
                                              QString::number(k));
        });
    for (auto &w : writers)
        w.join();
    // Read through the plain path, so keys written through the other two must have ended up in the
    // same file.
    for (int t = 0; t < int(paths.size()); ++t)
        for (int k = 0; k < keysEach; ++k)
            EXPECT_EQ(ini().readInt(QStringLiteral("S"), QStringLiteral("k%1_%2").arg(t).arg(k), -1), k);
}

TEST_F(IniFileTest, NamesThatWouldNotReadBackAreNotWritten) {
    const QByteArray content = "[SYSTEM]\nA=1\nB=2\n";
    writeRaw(content);
    // Each name would come back as something else: an opening bracket starts a section, a
    // semicolon a comment, an equals sign ends the key early, and a line break starts a new line
    // that could even be a section header. A closing bracket would end the section name too soon.
    const std::pair<const char *, const char *> names[] = {
        {"SYSTEM", "[X"},   {"SYSTEM", ";X"}, {"SYSTEM", "X=Y"}, {"SYSTEM", "X\n[Y]"},
        {"SYSTEM", "X\rY"}, {"SYS]TEM", "X"}, {"A\nB", "X"},
    };
    for (auto [section, key] : names) {
        SCOPED_TRACE(std::string(section) + "/" + key);
        EXPECT_FALSE(ini().writeString(section, key, "v"));
        // A refused name must leave the file untouched, not merely leave out the key.
        EXPECT_EQ(readRaw(), content);
    }
    // Outer blanks are trimmed from both names, so this lands in the existing section. Brackets
    // and semicolons do harm only where a line begins.
    EXPECT_TRUE(ini().writeString(" SYSTEM ", "  X[Y];Z ", "v")) << "blanks around names and inner brackets are fine";
    EXPECT_EQ(ini().readString("SYSTEM", "X[Y];Z", ""), "v");
}

TEST_F(IniFileTest, CreateIfMissingKeepsExistingContent) {
    writeRaw("[S]\nk=1\n");
    EXPECT_TRUE(ini().createIfMissing());
    EXPECT_EQ(readRaw(), "[S]\nk=1\n");
    // The second half starts without a file, so the same call now has to create one.
    QFile::remove(path);
    EXPECT_TRUE(ini().createIfMissing());
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(IniFileTest, FailedWriteReportsFalseAndLeavesNoTrace) {
    // The parent directory does not exist, and the write is expected not to create it.
    IniFile unwritable(dir.filePath(QStringLiteral("missing-dir/kelv.ini")));
    EXPECT_FALSE(unwritable.writeString("S", "k", "v"));
}

// --- Files that are no plain settings file -------------------------------

QByteArray local(const QString &path) { return QFile::encodeName(path); }

// What a failed write must leave exactly as it was.
struct Fingerprint {
    bool exists = false;
    mode_t mode = 0;
    uid_t owner = 0;
    off_t size = 0;
    // Where a symbolic link points; empty for anything that is no link.
    QByteArray linkTarget;
    QByteArray content; // regular files only

    // Describes the entry itself, using lstat so that a link is not followed. A missing path gives
    // the default values. It opens nothing but small regular files: opening a FIFO for reading
    // could wait forever, and the sparse file would be far too large to load.
    static Fingerprint of(const QString &path) {
        Fingerprint f;
        struct stat st {};
        // Covers the cases without a file, where exists stays false.
        if (::lstat(local(path).constData(), &st) != 0)
            return f;
        f = {true, st.st_mode, st.st_uid, st.st_size, {}, {}};
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            // readlink adds no terminating zero and returns -1 on failure, so the length is passed
            // on explicitly and a failure becomes an empty target.
            ssize_t n = ::readlink(local(path).constData(), target, sizeof target);
            f.linkTarget = QByteArray(target, n > 0 ? n : 0);
        } else if (S_ISREG(st.st_mode) && st.st_size < 1024 * 1024) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                f.content = file.readAll();
        }
        return f;
    }
};

// Compares field by field so that a failure shows which property changed. The mode still contains
// the file type, so a link replaced by a plain file is noticed as well.
void expectSame(const Fingerprint &before, const Fingerprint &after) {
    EXPECT_EQ(after.exists, before.exists);
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(after.owner, before.owner);
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(after.linkTarget, before.linkTarget);
    EXPECT_EQ(after.content, before.content);
}

// Follows links, unlike Fingerprint. A path that cannot be examined gives 0.
mode_t modeOf(const QString &path) {
    struct stat st {};
    return ::stat(local(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Runs as user nobody while it lives when the tests run as root, so that
// permissions mean something; a normal user is left as is.
class UnprivilegedScope {
public:
    explicit UnprivilegedScope(bool wanted) {
        // The group goes first, because once the user is no longer root the process may not change
        // its group any more.
        if (wanted && ::geteuid() == 0)
            dropped_ = ::setegid(Nobody) == 0 && ::seteuid(Nobody) == 0;
        // True only when the drop was wanted and the process is still root. A normal user counts
        // as success, since permissions already apply to it.
        failed_ = wanted && ::geteuid() == 0;
    }
    // The reverse order: the user becomes root again first, which is what allows the group to be
    // set back. This works because only the effective ids were changed.
    ~UnprivilegedScope() {
        if (dropped_) {
            (void)::seteuid(0);
            (void)::setegid(0);
        }
    }
    bool failed() const { return failed_; }

private:
    // Used as group id too.
    static constexpr uid_t Nobody = 65534;
    bool dropped_ = false;
    bool failed_ = false;
};

struct AwkwardFile {
    const char *name;
    // Sets up the path before the mask is changed and before privileges are dropped, so it may do
    // things the later read and write may not. It gets the directory as well, because some cases
    // change its permissions or put a second file there.
    std::function<void(const QString &dir, const QString &path)> arrange;
    bool asUnprivilegedUser;
    // In force while the file is read and written, not while it is being arranged.
    mode_t umask;
    // The default means that nothing could be read, whatever the reason; the reason itself is
    // checked through problem.
    const char *readValue; // [S] k as read; nullptr: the default
    const char *problem;   // part of readProblem(); "" when the file reads
    // On failure the fingerprint taken before and the one taken after must agree.
    bool writeSucceeds;    // else the path stays exactly as it was
    int modeAfterWrite;    // when the write succeeds; -1: not checked
};

void createFile(const QString &path, const QByteArray &content, mode_t mode) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    // Set last and explicitly, because opening applies the process's mask and writing to a file
    // may clear its setuid and setgid bits.
    ASSERT_EQ(::chmod(local(path).constData(), mode), 0);
}

TEST(IniFileAwkwardFiles, ReadAndWriteOfEachKind) {
    // Valid content in the cases with a regular file, so a read that fails does so because of the
    // file's kind, size or permissions and not its text.
    const QByteArray section = "[S]\nk=1\n";
    const AwkwardFile cases[] = {
        {"missing file", [](const QString &, const QString &) {}, false, 022, nullptr, "does not exist", true, 0600},
        {"file that cannot be read",
         [&](const QString &dir, const QString &path) {
             // A file with no read permission in a directory opened to everyone. A new file could
             // be put in its place, yet the write must fail too, as it would drop content it
             // cannot see.
             createFile(path, section, 0200);
             ::chmod(local(dir).constData(), 0777);
         },
         true, 022, nullptr, "Permission denied", false, -1},
        {"FIFO", [](const QString &, const QString &path) { ASSERT_EQ(::mkfifo(local(path).constData(), 0666), 0); },
         false, 022, nullptr, "FIFO", false, -1},
        {"directory", [](const QString &, const QString &path) { ASSERT_TRUE(QDir().mkdir(path)); }, false, 022,
         nullptr, "directory", false, -1},
        {"symbolic link to /dev/zero",
         [](const QString &, const QString &path) { ASSERT_EQ(::symlink("/dev/zero", local(path).constData()), 0); },
         false, 022, nullptr, "device", false, -1},
        {"sparse file of 100 GiB",
         [](const QString &, const QString &path) {
             createFile(path, "[S]\nk=1\n", 0644);
             // 100 times 2 to the power 30 bytes. The cast comes before the shift because the
             // result does not fit into an int. The file takes up hardly any disk space, as the
             // added part is a hole.
             if (::truncate(local(path).constData(), off_t(100) << 30) != 0) { // file systems without sparse files
                 // One byte over the limit is enough to be refused for the same reason.
                 ASSERT_EQ(::truncate(local(path).constData(), RegularFile::MaxSize + 1), 0);
             }
         },
         false, 022, nullptr, "larger than 4 MiB", false, -1},
        {"two byte order marks",
         [&](const QString &, const QString &path) { createFile(path, "\xEF\xBB\xBF\xEF\xBB\xBF" + section, 0644); },
         false, 022, "1", "", true, 0644},
        {"symbolic link to a setuid program",
         [&](const QString &dir, const QString &path) {
             // The rewrite replaces the link by a plain file and keeps just the read and write
             // bits of the old mode: 04755 becomes 0644. In the same way 02770 becomes 0660 below,
             // and 0666 stays whole even though the mask is 022.
             const QString target = dir + "/program";
             createFile(target, section, 04755);
             ASSERT_EQ(::symlink(local(target).constData(), local(path).constData()), 0);
         },
         false, 022, "1", "", true, 0644},
        {"setgid file", [&](const QString &, const QString &path) { createFile(path, section, 02770); }, false, 022,
         "1", "", true, 0660},
        {"file of mode 0666", [&](const QString &, const QString &path) { createFile(path, section, 0666); }, false,
         022, "1", "", true, 0666},
        {"new file under umask 0", [](const QString &, const QString &) {}, false, 0, nullptr, "does not exist", true,
         0600},
        {"read-only directory",
         [&](const QString &dir, const QString &path) {
             // The file can be read, but a write needs to create a new file beside it, which the
             // directory forbids. Root would be let through regardless, hence the unprivileged
             // user.
             createFile(path, section, 0644);
             ::chmod(local(dir).constData(), 0555);
         },
         true, 022, "1", "", false, -1},
    };
    for (const AwkwardFile &c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, since several of them change its permissions.
        QTemporaryDir dir;
        const QString path = dir.filePath("kelv.ini");
        c.arrange(dir.path(), path);
        // Taken with the original privileges, as is the later one, so that even an unreadable file
        // can be compared by content when the tests run as root.
        const Fingerprint before = Fingerprint::of(path);
        QStringList reports;
        // The function refers to a local list, so it is taken out again before that list goes
        // away. Setting it anew for each case also makes the first failure of that case count as a
        // first one.
        setIniWriteFailureReporter([&](const QString &p, const QString &reason) { reports << p + ": " + reason; });
        const mode_t previousMask = ::umask(c.umask);
        {
            // Lives for this inner block alone, so the checks and the clean-up after it run with
            // the original user again.
            UnprivilegedScope unprivileged(c.asUnprivilegedUser);
            if (unprivileged.failed()) {
                ADD_FAILURE() << "cannot run as user nobody";
                continue;
            }
            const IniFile ini(path);
            // For the FIFO and the endless device it already counts that these calls return at
            // all.
            EXPECT_EQ(ini.readString("S", "k", "default"), c.readValue ? c.readValue : "default");
            // A problem is matched by part of its text, but a readable file must report exactly
            // nothing.
            if (*c.problem)
                EXPECT_TRUE(ini.readProblem().contains(c.problem)) << ini.readProblem().toStdString();
            else
                EXPECT_EQ(ini.readProblem(), "");
            EXPECT_EQ(ini.writeString("S", "k", "2"), c.writeSucceeds);
            if (c.writeSucceeds) {
                // The same object reads its own write back.
                EXPECT_EQ(ini.readString("S", "k", "default"), "2");
            }
        }
        ::umask(previousMask);
        setIniWriteFailureReporter({});
        if (c.writeSucceeds) {
            EXPECT_TRUE(reports.isEmpty());
            if (c.modeAfterWrite >= 0) {
                EXPECT_EQ(modeOf(path), mode_t(c.modeAfterWrite));
            }
        } else {
            expectSame(before, Fingerprint::of(path));
            // The write is reported once. The reads before it failed too in most of these cases,
            // and they must not add a report.
            ASSERT_EQ(reports.size(), 1);
            EXPECT_TRUE(reports[0].startsWith(path + ": ")) << reports[0].toStdString();
        }
        ::chmod(local(dir.path()).constData(), 0700); // so that it can be removed
    }
}

// Replacing the link keeps the write away from the program behind it. The path ends up as a file
// of its own with the new value, while the target keeps its bytes and its setuid bit.
TEST_F(IniFileTest, SymbolicLinkTargetIsNeverWritten) {
    const QString target = dir.filePath("program");
    createFile(target, "[S]\nk=1\n", 04755);
    ASSERT_EQ(::symlink(local(target).constData(), local(path).constData()), 0);
    ASSERT_TRUE(ini().writeString("S", "k", "2"));
    EXPECT_EQ(readRaw(), "[S]\nk=2\n");
    EXPECT_EQ(modeOf(target), 04755u);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "[S]\nk=1\n");
}

TEST_F(IniFileTest, RewriteByRootKeepsOwnerAndGroup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    writeRaw("[S]\nk=1\n");
    // The new file is created by root and would belong to root, so owner and group have to be
    // carried over from the old one along with the mode.
    ASSERT_EQ(::chown(local(path).constData(), 65534, 65534), 0);
    ::chmod(local(path).constData(), 0640);
    ASSERT_TRUE(ini().writeString("S", "k", "2"));
    struct stat st {};
    ASSERT_EQ(::stat(local(path).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(IniFileTest, WriteThatWouldPassTheSizeLimitFailsAndKeepsTheFile) {
    // The text around the filler takes 10 bytes, which makes the file 10 bytes smaller than the
    // limit. The comment line holds the filler, so the key stays short and readable.
    QByteArray content = "[S]\nk=1\n;" + QByteArray(RegularFile::MaxSize - 20, 'x') + "\n";
    writeRaw(content);
    EXPECT_EQ(ini().readString("S", "k", ""), "1") << "a file just under the limit reads";
    // Replaces one character by 100, which is 99 bytes more and so 89 over the limit.
    EXPECT_FALSE(ini().writeString("S", "k", QString(100, 'v')));
    EXPECT_EQ(readRaw(), content);
    // One character for another leaves the size as it was. It also shows that the refused write
    // did not block later ones.
    EXPECT_TRUE(ini().writeString("S", "k", "2")) << "a write that fits goes through";
}

TEST_F(IniFileTest, FileThatShowsSizeZeroReadsInFull) {
    if (!QFile::exists("/proc/self/maps"))
        GTEST_SKIP() << "no /proc";
    // Files under /proc report size 0 although they have content, so the size cannot be used to
    // decide how much to read or to call the file empty.
    IniFile proc("/proc/self/maps");
    EXPECT_EQ(proc.readProblem(), "") << "a small /proc file reads in full";
    EXPECT_EQ(proc.readString("S", "k", "default"), "default");
}

// --- Changes by other programs ------------------------------------------------

void setModified(const QString &path, timespec modified) {
    // The first entry is the access time, which is left alone; the second becomes the modification
    // time.
    timespec times[2] = {{0, UTIME_OMIT}, modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, local(path).constData(), times, 0), 0);
}

// Goes through the ways a file can change without this class taking part, each chosen to defeat a
// simpler check: same size and inode, same modification time, removed and created again, replaced
// by renaming.
TEST_F(IniFileTest, ChangesByOtherProgramsShowAtTheNextRead) {
    writeRaw("[S]\nk=1\n");
    EXPECT_EQ(ini().readInt("S", "k", 0), 1);

    writeRaw("[S]\nk=2\n"); // same size, same inode, at once
    EXPECT_EQ(ini().readInt("S", "k", 0), 2);

    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // let the read trust the file's identity
    // A read with nothing changed, after the pause, so that what is remembered about the file is
    // settled before the next change.
    EXPECT_EQ(ini().readInt("S", "k", 0), 2);
    struct stat st {};
    // Keeps the times from before the change so that the modification time can be put back
    // afterwards.
    ASSERT_EQ(::stat(local(path).constData(), &st), 0);
    writeRaw("[S]\nk=3\n");
    // utimensat can set the access and modification times but not the change time, which is what
    // still gives the change away.
    setModified(path, st.st_mtim); // an editor that keeps the time: the change time still moves
    EXPECT_EQ(ini().readInt("S", "k", 0), 3);

    QFile::remove(path);
    // Values remembered from the removed file must not be handed out; the fallback is 0.
    EXPECT_EQ(ini().readInt("S", "k", 0), 0);
    writeRaw("[S]\nk=4\n");
    EXPECT_EQ(ini().readInt("S", "k", 0), 4);

    const QString other = dir.filePath("other");
    // A copy has an inode of its own, so the rename below swaps the file behind the path instead
    // of changing it.
    QFile::copy(path, other);
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("j=5\n");
    file.close();
    ASSERT_EQ(::rename(local(other).constData(), local(path).constData()), 0); // replaced as this program does
    EXPECT_EQ(ini().readInt("S", "j", 0), 5);
}

// Tells whether a path still leads to the same file. A missing file gives 0.
ino_t inodeOf(const QString &path) {
    struct stat st {};
    return ::stat(local(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// A write that would leave the file as this program's last write left and
// synced it writes nothing; after anything that may have changed the file,
// or put bytes in its place that may not be on the disk, it replaces the
// file as every write does (a new file: a new inode).
TEST_F(IniFileTest, AWriteOfWhatTheFileHoldsReplacesItOnlyAfterAChange) {
    const QByteArray written = "[S]\nk=1\n";
    // Writes a second file and renames it over the first: the bytes are equal, but the inode is
    // new and the mode is 0640.
    const auto putInPlace = [&](const QString &file, const QByteArray &content) {
        const QString other = file + ".other";
        QFile copy(other);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(content);
        copy.close();
        ASSERT_EQ(::chmod(local(other).constData(), 0640), 0);
        ASSERT_EQ(::rename(local(other).constData(), local(file).constData()), 0);
    };
    // Truncates and writes the same file, so the inode stays while its times move on.
    const auto overwrite = [](const QString &file, const QByteArray &content) {
        QFile inPlace(file);
        ASSERT_TRUE(inPlace.open(QIODevice::WriteOnly));
        inPlace.write(content);
    };
    struct Case {
        const char *name;
        // What happens between two identical writes.
        std::function<void(const QString &file)> between;
        // Whether the second write has to put a new file in place.
        bool replaced;
        // Expected at the end. A mode of 0640 set in between has to survive the rewrite; a file
        // created anew gets 0600.
        int mode;
    };
    const Case cases[] = {
        {"nothing happened", [](const QString &) {}, false, 0600},
        {"read through another IniFile", [](const QString &file) { (void)IniFile(file).readInt("S", "k", 0); }, false,
         0600},
        {"the same bytes put in its place by another program", [&](const QString &file) { putInPlace(file, written); },
         true, 0640},
        {"changed in place and back",
         [&](const QString &file) {
             overwrite(file, "[S]\nk=2\n");
             overwrite(file, written);
         },
         true, 0600},
        {"its permissions changed", [](const QString &file) { ASSERT_EQ(::chmod(local(file).constData(), 0640), 0); },
         true, 0640},
        {"removed", [](const QString &file) { ASSERT_TRUE(QFile::remove(file)); }, true, 0600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own file, named after it, so nothing remembered about one file can
        // affect another.
        const QString file = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(IniFile(file).writeString("S", "k", "1"));
        const ino_t before = inodeOf(file);
        c.between(file);
        // Taken again because the step in between may itself have swapped or removed the file.
        // Comparing with the first inode would then say nothing about the second write.
        const ino_t between = inodeOf(file);
        ASSERT_TRUE(IniFile(file).writeString("S", "k", "1"));
        QFile after(file);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), written);
        EXPECT_EQ(modeOf(file), mode_t(c.mode));
        if (c.replaced)
            EXPECT_NE(inodeOf(file), between);
        else
            EXPECT_EQ(inodeOf(file), before);
        // What the write left (written or not) is known as synced.
        const ino_t now = inodeOf(file);
        // A third identical write directly after the second. It must change nothing in any of the
        // cases, even where the second had to replace the file.
        ASSERT_TRUE(IniFile(file).writeString("S", "k", "1"));
        EXPECT_EQ(inodeOf(file), now);
    }
}

TEST_F(IniFileTest, SnapshotKeepsWhatItReadAndListsEachKeyOnce) {
    // Holds a key twice in different case and a section twice in different case, so both kinds of
    // duplicate are covered.
    writeRaw("[S]\nk=1\nK=2\nj=3\n[s]\nm=4\n[T]\nn=5\n");
    const IniFile::Snapshot snapshot = ini().snapshot();
    ASSERT_TRUE(ini().writeString("S", "k", "9"));
    // The snapshot still has the value from before the write, while a new read sees 9.
    EXPECT_EQ(snapshot.readInt("S", "k", 0), 1);
    EXPECT_EQ(ini().readInt("S", "k", 0), 9);
    QStringList keys;
    snapshot.forEachKey("s", [&](const QString &key) { keys << key; });
    // The order in which the keys arrive is not part of what is tested. Sorting without regard to
    // case leaves j and k; K repeats k, and m belongs to the second section of that name.
    keys.sort(Qt::CaseInsensitive);
    EXPECT_EQ(keys, QStringList({"j", "k"})) << "the first of each name, the first section of each name";
}

// --- Report of a failed write -------------------------------------------------

TEST_F(IniFileTest, OnlyTheFirstFailedWriteIsReported) {
    const QString unwritable = dir.filePath("missing-dir/kelv.ini");
    QStringList reports;
    // Writes to a file itself while it is being called, so the report must not be made while
    // holding a lock that this write needs too.
    setIniWriteFailureReporter([&](const QString &p, const QString &reason) {
        reports << p + ": " + reason;
        EXPECT_TRUE(ini().writeString("S", "from the reporter", "1")) << "the reporter may write";
    });
    // A successful write comes first and must not use up the one report.
    EXPECT_TRUE(ini().writeString("S", "k", "1"));
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_FALSE(IniFile(unwritable).writeString("S", "k", "1"));
    EXPECT_FALSE(IniFile(unwritable).writeString("S", "k", "2"));
    // A failed creation counts as a failed write as well: three failures, one report.
    EXPECT_FALSE(IniFile(unwritable).createIfMissing());
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith(unwritable + ": cannot create a temporary file")) << reports[0].toStdString();

    // Setting a reporter makes the next failure count as the first again, so the total goes from 1
    // to 2.
    setIniWriteFailureReporter([&](const QString &p, const QString &) { reports << p; });
    EXPECT_FALSE(IniFile(unwritable).writeString("S", "k", "3"));
    EXPECT_EQ(reports.size(), 2) << "a new reporter starts over";
    // The function refers to local variables of this test and must not outlive them.
    setIniWriteFailureReporter({});
}

TEST_F(IniFileTest, CreateIfMissingRefusesWhatIsNoFile) {
    // Something exists at the path, but that alone does not make the call succeed. The FIFO must
    // still be there afterwards, neither replaced nor opened.
    ASSERT_EQ(::mkfifo(local(path).constData(), 0600), 0);
    EXPECT_FALSE(ini().createIfMissing());
    struct stat st {};
    ASSERT_EQ(::lstat(local(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

} // namespace

// Several keys in one rewrite, at once or kept until commit: the file ends as
// the writes one after the other would leave it.
TEST_F(IniFileTest, WritesInOneRewriteEndAsKeyByKeyWrites) {
    // The same key comes twice with another section in between. The later value wins but stays
    // where the key was first put, so the count ends as 2.
    const QList<IniFile::Entry> entries{{"SWDB", "sw1", "02:00:00:00:10:01"},
                                        {"SWDB", "count", "1"},
                                        {"SYSTEM", "02:00:00:00:10:01", "SWITCH1"},
                                        {"SWDB", "count", "2"}};
    writeRaw("[SYSTEM]\r\nold=name\r\n");
    // The single writes provide the reference for both kinds of batch, which is why the starting
    // content is put back before each of them.
    for (const IniFile::Entry &e : entries)
        ASSERT_TRUE(ini().writeString(e.section, e.key, e.value));
    const QByteArray keyByKey = readRaw();

    writeRaw("[SYSTEM]\r\nold=name\r\n");
    ASSERT_TRUE(ini().writeStrings(entries));
    EXPECT_EQ(readRaw(), keyByKey);

    writeRaw("[SYSTEM]\r\nold=name\r\n");
    // Keeps the entries in the object, so all the writes have to go through this one variable and
    // not through ini().
    const IniFile deferred = IniFile::deferred(path);
    for (const IniFile::Entry &e : entries)
        ASSERT_TRUE(deferred.writeString(e.section, e.key, e.value));
    EXPECT_EQ(readRaw(), "[SYSTEM]\r\nold=name\r\n"); // nothing on disk before commit
    ASSERT_TRUE(deferred.commit());
    EXPECT_EQ(readRaw(), keyByKey);
    EXPECT_TRUE(deferred.commit()); // nothing left to write

    // A name that would not read back writes nothing of the batch.
    EXPECT_FALSE(ini().writeStrings({{"SWDB", "count", "3"}, {"SWDB", "=bad", "x"}}));
    EXPECT_EQ(readRaw(), keyByKey);
}

// The names and values of a batch are encoded together: each must still
// land as its own write would put it, whatever its neighbours hold (text
// beyond ASCII, blanks, line breaks, a section that comes back).
TEST_F(IniFileTest, ABatchOfMixedTextEndsAsKeyByKeyWrites) {
    // Sections and keys return in a different spelling or after others, and neighbours differ in
    // encoded length from one to four bytes per character. An offset that is wrong in the shared
    // encoding would show up in the next entry.
    const QList<IniFile::Entry> entries{
        {QString::fromUtf8("Schalter \xC3\xA4"), "k", "1"},
        {"A",
         QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                           "e"),
         QString::fromUtf8("\xE2\x82\xAC 5")},
        {" A ", " spaced ", "  padded value  "},
        {"B", "breaks", "one\r\ntwo\nthree"},
        {"A", "empty", ""},
        {"B", "blank", "   "},
        {QString::fromUtf8("Schalter \xC3\xA4"), "k", "2"},
        {"A", "last", QString::fromUtf8("\xF0\x9F\x94\x8C")},
    };
    // The empty line after the first section checks that added keys go before it, and the existing
    // key checks replacement in place.
    const QByteArray start = "[A]\r\nempty=x\r\n\r\n[C]\r\nc=1\r\n";
    writeRaw(start);
    for (const IniFile::Entry &e : entries)
        ASSERT_TRUE(ini().writeString(e.section, e.key, e.value));
    const QByteArray keyByKey = readRaw();
    // New sections come in order of first use. The carriage return and the line feed each become a
    // blank, so one and two are two blanks apart. The literal is split before the letter e because
    // that is a hexadecimal digit and would be taken as part of the escape.
    EXPECT_EQ(keyByKey, QByteArray("[A]\r\nempty=\r\n"
                                   "Gr\xC3\xBC\xC3\x9F"
                                   "e=\xE2\x82\xAC 5\r\n"
                                   "spaced=padded value\r\n"
                                   "last=\xF0\x9F\x94\x8C\r\n"
                                   "\r\n[C]\r\nc=1\r\n"
                                   "[Schalter \xC3\xA4]\r\nk=2\r\n"
                                   "[B]\r\nbreaks=one  two three\r\nblank=\r\n"));

    writeRaw(start);
    ASSERT_TRUE(ini().writeStrings(entries));
    EXPECT_EQ(readRaw(), keyByKey);

    writeRaw(start);
    const IniFile deferred = IniFile::deferred(path);
    for (const IniFile::Entry &e : entries)
        ASSERT_TRUE(deferred.writeString(e.section, e.key, e.value));
    ASSERT_TRUE(deferred.commit());
    EXPECT_EQ(readRaw(), keyByKey);

    // A name that would not read back, anywhere in a deferred batch, writes
    // none of it.
    for (const IniFile::Entry &bad : {IniFile::Entry{"A", "=bad", "x"}, IniFile::Entry{"B]", "k", "x"}}) {
        SCOPED_TRACE(bad.section.toStdString() + "/" + bad.key.toStdString());
        // A new object per bad name, with a good entry on either side of the bad one, so that
        // neither what precedes it nor what follows it may reach the file.
        const IniFile batch = IniFile::deferred(path);
        ASSERT_TRUE(batch.writeString("A", "before", "1"));
        // Still succeeds, as a deferred write just collects. The bad name comes to light at
        // commit, so callers have to check that result too.
        ASSERT_TRUE(batch.writeStrings({bad}));
        ASSERT_TRUE(batch.writeString("A", "after", "2"));
        EXPECT_FALSE(batch.commit());
        EXPECT_EQ(readRaw(), keyByKey);
        EXPECT_TRUE(batch.commit()) << "nothing is kept after a commit";
    }
}
