// The file a whole configuration save writes: its bytes (pinned, and the
// same as the keys written one by one would leave), the old file whole when
// the write fails half way, and saves of many switches at once.
#include "core/base/Clock.h"
#include "core/files/ConfigFileSection.h"
#include "core/program/ConfigFiles.h"
#include "core/program/SavedPortLayout.h"
#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "support/ScopedWorkingDirectory.h"
#include "support/TestMac.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

const MacAddress kSwitch = testMac(QStringLiteral("02:00:00:00:10:01"));

// A file as an earlier save and a user's editor left it: Windows line ends,
// a section of the user's own, keys in another case, blank lines.
const QByteArray kEarlierFile = "[Mine]\r\n"
                                "kept=1\r\n"
                                "\r\n"
                                "[port config]\r\n"
                                "enable_1=0x0\r\n"
                                "; a note\r\n"
                                "\r\n"
                                "[Vlan Config]\r\n"
                                "VLANID1=0x7\r\n";

// A 26-port switch whose every register the sections read holds a value of
// its own, so a key written under the wrong register shows.
void fillRegisters(FakeSwitch &fake) {
    for (int reg = 0; reg < 0x0800; ++reg)
        fake.setReg(reg, (reg * 0x9E37 + 0x11) & 0xFFFF);
    fake.setReg(0x0206, 0x1A); // 26 ports, port map 0
}

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(content), content.size());
}

std::string sha256(const QByteArray &bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

struct SaveFileFixture {
    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    FakeNetwork network;

    SaveFileFixture() { fillRegisters(network.add(kSwitch)); }
    ConfigFiles::SaveResult save(const QString &path, const MacAddress &mac = kSwitch) {
        const auto registers = network.registers({mac, 0x1234});
        return ConfigFiles::saveSwitchConfig(*registers, path);
    }
};

// The bytes a save of this switch wrote before the save went to disk in one
// edit of the file; the same switch must give the same file.
TEST(ConfigSaveFile, TheSavedFileIsTheSameByteForByte) {
    struct Case {
        const char *name;
        std::optional<QByteArray> earlier; // none: there is no file yet
        qsizetype size;
        std::string sha256;
    };
    const Case cases[] = {
        {"a new file", std::nullopt, 2815, "c9da119689330beaee75ff39326bbf4bd1dba01d0ff6fb9d73dcccf0457fc6ea"},
        {"over an earlier file", kEarlierFile, 3002,
         "79e576e471aebe5acecaab9fdf4c6d0104f445c537947220884ff9bd08c1c959"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SaveFileFixture f;
        const QString path = f.dir.file(QStringLiteral("02_00_00_00_10_01.kcf"));
        if (c.earlier)
            writeAll(path, *c.earlier);
        ASSERT_EQ(f.save(path).problem, QString());
        const QByteArray saved = readAll(path);
        EXPECT_EQ(saved.size(), c.size);
        EXPECT_EQ(sha256(saved), c.sha256) << saved.toStdString();

        // The same as every key written on its own, one rewrite each.
        const QString keyByKey = f.dir.file(QStringLiteral("key-by-key.kcf"));
        if (c.earlier)
            writeAll(keyByKey, *c.earlier);
        const auto registers = f.network.registers({kSwitch, 0x1234});
        (void)SavedPortLayout::save(*registers, IniFile(keyByKey));
        configSections().saveAll(*registers, IniFile(keyByKey), programClock());
        EXPECT_EQ(saved, readAll(keyByKey));
    }
}

ino_t inodeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// A save of a switch that did not change since this program saved it finds
// the file already on the disk as it would write it and writes nothing; a
// change on the switch, or in the file, and the save replaces the file
// with the whole save again.
TEST(ConfigSaveFile, ASaveOfAnUnchangedSwitchWritesNothingAndAChangeTheWholeFile) {
    SaveFileFixture f;
    const QString path = f.dir.file(QStringLiteral("02_00_00_00_10_01.kcf"));
    ASSERT_EQ(f.save(path).problem, QString());
    const QByteArray first = readAll(path);
    const ino_t written = inodeOf(path);

    ASSERT_EQ(f.save(path).problem, QString());
    EXPECT_EQ(readAll(path), first);
    EXPECT_EQ(inodeOf(path), written) << "nothing written";

    f.network.at(kSwitch).setReg(0x0607, 0x5A);
    ASSERT_EQ(f.save(path).problem, QString());
    EXPECT_NE(inodeOf(path), written);
    QByteArray expected = first;
    expected.replace("[Global Config]\nvalue=0x" + QByteArray::number((0x0607 * 0x9E37 + 0x11) & 0xFFFF, 16),
                     "[Global Config]\nvalue=0x5a");
    ASSERT_NE(expected, first);
    EXPECT_EQ(readAll(path), expected);

    // Another program adds a section of its own.
    QFile edited(path);
    ASSERT_TRUE(edited.open(QIODevice::Append));
    edited.write("[Mine]\nkept=1\n");
    edited.close();
    const ino_t editedInode = inodeOf(path);
    ASSERT_EQ(f.save(path).problem, QString());
    EXPECT_NE(inodeOf(path), editedInode);
    EXPECT_EQ(readAll(path), expected + "[Mine]\nkept=1\n");
}

// The sections let the window paint after every few registers; a save
// passes that on at most once a frame (16 ms): a switch that answers at
// once costs no yield, a switch that takes a frame a read every one.
TEST(ConfigSaveFile, TheWindowPaintsAtMostOnceAFrame) {
    struct Case {
        const char *name;
        int msPerRead;
        bool everyYield;
    };
    const Case cases[] = {{"a switch that answers at once", 0, false}, {"a frame a read", 16, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SaveFileFixture f;
        FakeClock clock;
        const auto registers = f.network.registers({kSwitch, 0x1234});
        configSections().saveAll(*registers, IniFile::deferred(f.dir.file(QStringLiteral("unsaved.kcf"))), clock);
        const int sectionYields = clock.yields();
        ASSERT_GT(sectionYields, 0);
        f.network.afterRead = [&](int) { clock.advance(std::chrono::milliseconds(c.msPerRead)); };
        ASSERT_EQ(f.save(f.dir.file(QStringLiteral("02_00_00_00_10_01.kcf"))).problem, QString());
        EXPECT_EQ(clock.yields() - sectionYields, c.everyYield ? sectionYields : 0);
    }
}

// No file on disk may grow beyond `bytes` while it lives: a write past
// that fails (EFBIG) as on a full disk, in the middle of the file.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : signal_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        const rlimit limit{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, signal_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit old_{};
    void (*signal_)(int);
};

// A save whose file write fails half way leaves the file of the save before
// byte for byte, and nothing beside it; the next save writes it whole.
TEST(ConfigSaveFile, AWriteThatFailsHalfWayLeavesTheOldFile) {
    SaveFileFixture f;
    const QString path = f.dir.file(QStringLiteral("02_00_00_00_10_01.kcf"));
    writeAll(path, kEarlierFile);
    {
        const FileSizeLimit limit(1024); // the old file fits, the new one (about 3 KB) does not
        const ConfigFiles::SaveResult result = f.save(path);
        EXPECT_TRUE(result.problem.startsWith(QStringLiteral("cannot write the temporary file")))
            << result.problem.toStdString();
    }
    EXPECT_EQ(readAll(path), kEarlierFile);
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("02_00_00_00_10_01.kcf")});

    ASSERT_EQ(f.save(path).problem, QString());
    EXPECT_EQ(sha256(readAll(path)), "79e576e471aebe5acecaab9fdf4c6d0104f445c537947220884ff9bd08c1c959");
}

// Saves of many switches at once, one file each, as kelvctl config save
// --all runs them: every file is the whole save of its own switch.
TEST(ConfigSaveFile, SavesOfManySwitchesAtOnceEachWriteTheirWholeFile) {
    SaveFileFixture f;
    constexpr int switches = 8;
    std::vector<MacAddress> macs;
    for (int i = 0; i < switches; ++i) {
        macs.push_back(testMac(QStringLiteral("02:00:00:00:20:%1").arg(i, 2, 10, QLatin1Char('0'))));
        FakeSwitch &fake = f.network.add(macs.back());
        fillRegisters(fake);
        fake.setReg(0x0607, i); // Global Config tells the switches apart
    }
    const auto fileOf = [&](int i) { return f.dir.file(macs[size_t(i)].configFileName()); };
    std::vector<std::thread> savers;
    std::vector<QString> problems(switches);
    for (int i = 0; i < switches; ++i)
        savers.emplace_back([&, i] { problems[size_t(i)] = f.save(fileOf(i), macs[size_t(i)]).problem; });
    for (std::thread &saver : savers)
        saver.join();
    for (int i = 0; i < switches; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(problems[size_t(i)], QString());
        const QByteArray together = readAll(fileOf(i));
        ASSERT_TRUE(QFile::remove(fileOf(i)));
        ASSERT_EQ(f.save(fileOf(i), macs[size_t(i)]).problem, QString());
        EXPECT_EQ(together, readAll(fileOf(i))) << "the same as saved alone";
        EXPECT_EQ(IniFile(fileOf(i)).readString(QStringLiteral("Global Config"), QStringLiteral("value"), {}),
                  QStringLiteral("0x%1").arg(i, 0, 16));
    }
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), switches) << "no temporary file left";
}

} // namespace
