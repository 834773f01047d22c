// Processes that write the program's files and are killed at any moment
// leave each file as it was before the write or as it is after it: never a
// half file, never a lost key, never a mix of old and new sections, never an
// empty file where there was none.
#include "core/diag/MacLog.h"
#include "core/files/IniFile.h"
#include "core/files/Settings.h"
#include "core/files/SwitchList.h"
#include "core/program/ConfigFiles.h"
#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <random>
#include <map>
#include <optional>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int KeptKeys = 200; // enough text that a write takes a while

QString keptKey(int i) { return QStringLiteral("switch%1").arg(i); }
QString keptValue(int i) { return QStringLiteral("name of switch %1").arg(i); }

// Forks a process that runs write(first, doneFd) for generations first,
// first + 1, ... and reports each one finished on doneFd, and kills it after
// delay. Returns the last generation it finished (first - 1 for none), or
// nothing when the writer stopped by itself.
std::optional<int> killWriter(int first, std::chrono::microseconds delay,
                              const std::function<bool(int generation)> &write) {
    int done[2];
    if (::pipe2(done, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t writer = ::fork();
    if (writer < 0)
        return std::nullopt;
    if (writer == 0) {
        ::close(done[0]);
        for (int generation = first;; ++generation) {
            if (!write(generation))
                ::_exit(2);
            if (::write(done[1], &generation, sizeof generation) != sizeof generation)
                ::_exit(3);
        }
    }
    ::close(done[1]);
    std::this_thread::sleep_for(delay);
    ::kill(writer, SIGKILL);
    int status = 0;
    const bool killed = ::waitpid(writer, &status, 0) == writer && WIFSIGNALED(status);
    int lastDone = first - 1;
    for (int value; ::read(done[0], &value, sizeof value) == sizeof value;)
        lastDone = value;
    ::close(done[0]);
    if (!killed)
        return std::nullopt;
    return lastDone;
}

// What a killed writer may leave beside its file: its temporary file only.
void expectOnlyTemporaryFilesBeside(const QString &directory, const QString &fileName, const QStringList &others = {}) {
    for (const QString &name : QDir(directory).entryList(QDir::Files))
        EXPECT_TRUE(name == fileName || name.startsWith(fileName + ".tmp-") || others.contains(name))
            << name.toStdString();
}

TEST(IniFileKill, WriterKilledAtRandomMomentsLeavesTheOldOrTheNewValue) {
    QTemporaryDir dir;
    const QString path = dir.filePath("kelv.ini");
    QByteArray content = "[KEPT]\n";
    for (int i = 0; i < KeptKeys; ++i)
        content += (keptKey(i) + "=" + keptValue(i) + "\n").toUtf8();
    content += "[COUNTER]\nvalue=0\n";
    QFile initial(path);
    ASSERT_TRUE(initial.open(QIODevice::WriteOnly));
    initial.write(content);
    initial.close();

    std::mt19937 random(20260101);
    std::uniform_int_distribution<int> delayMicroseconds(0, 4000);
    const IniFile writer(path);
    int inFile = 0;
    int advanced = 0;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        const std::optional<int> finished =
            killWriter(inFile + 1, std::chrono::microseconds(delayMicroseconds(random)),
                       [&](int value) { return writer.writeString("COUNTER", "value", QString::number(value)); });
        ASSERT_TRUE(finished) << "the writer stopped by itself";
        const int lastDone = std::max(*finished, inFile);

        const IniFile ini(path);
        ASSERT_EQ(ini.readProblem(), "");
        const IniFile::Snapshot file = ini.snapshot();
        const int value = file.readInt("COUNTER", "value", -1);
        ASSERT_TRUE(value == lastDone || value == lastDone + 1)
            << "file holds " << value << ", last finished write " << lastDone;
        for (int i = 0; i < KeptKeys; ++i)
            ASSERT_EQ(file.readString("KEPT", keptKey(i), "lost"), keptValue(i));
        advanced += value != inFile;
        inFile = value;
    }
    EXPECT_GT(advanced, 0) << "no round got a write through: the kills came too early to test anything";
    expectOnlyTemporaryFilesBeside(dir.path(), "kelv.ini");
}

// Saves that write several keys of a file in one go, each numbered by a
// generation whose text differs from the one before. A kill leaves exactly
// one save's text, the one before or the one after; where there was no file
// there is none or a whole one, never an empty one.
struct WholeSave {
    const char *name;
    const char *fileName;
    std::function<bool(int generation, const QString &path)> save;
    int maxDelayMicroseconds; // a debug build's save time and more
};

void expectWholeSavesAfterKills(const WholeSave &saves, unsigned seed) {
    QTemporaryDir dir;
    const QString path = dir.filePath(saves.fileName);
    std::map<int, QByteArray> texts;
    auto readAll = [](const QString &file) -> std::optional<QByteArray> {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return f.readAll();
    };
    // The text a save of the generation writes, from a save into a new file.
    auto savedText = [&](int generation) -> const QByteArray & {
        if (auto known = texts.find(generation); known != texts.end())
            return known->second;
        const QString reference = dir.filePath("reference");
        QFile::remove(reference);
        EXPECT_TRUE(saves.save(generation, reference));
        return texts[generation] = readAll(reference).value_or("(missing)");
    };
    ASSERT_NE(savedText(1), savedText(2));

    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicroseconds(0, saves.maxDelayMicroseconds);
    int inFile = 0;
    ASSERT_TRUE(saves.save(inFile, path));
    int advanced = 0;
    int created = 0;
    for (int round = 0; round < 80; ++round) {
        SCOPED_TRACE(round);
        // Every fourth save is the first one into its file.
        if (round % 4 == 0)
            QFile::remove(path);
        const bool noFileBefore = !QFile::exists(path);
        const int first = inFile + 1;
        const std::optional<int> lastDone = killWriter(first, std::chrono::microseconds(delayMicroseconds(random)),
                                                       [&](int generation) { return saves.save(generation, path); });
        ASSERT_TRUE(lastDone) << "the writer stopped by itself";

        const std::optional<QByteArray> text = readAll(path);
        if (*lastDone < first) {
            if (noFileBefore && !text)
                continue; // killed before its rename: still no file
            ASSERT_TRUE(text) << "the file is gone";
            if (!noFileBefore && *text == savedText(inFile))
                continue;
            ASSERT_EQ(*text, savedText(first)) << "neither the old nor the new save: " << text->size() << " bytes";
            inFile = first;
        } else {
            ASSERT_TRUE(text) << "the file is gone";
            if (*text == savedText(*lastDone + 1)) {
                inFile = *lastDone + 1;
            } else {
                ASSERT_EQ(*text, savedText(*lastDone))
                    << "neither the last finished save nor the next: " << text->size() << " bytes";
                inFile = *lastDone;
            }
        }
        ++advanced;
        created += noFileBefore;
    }
    EXPECT_GT(advanced, 0) << "no round got a save through: the kills came too early to test anything";
    EXPECT_GT(created, 0) << "no first save into a file got through";
    expectOnlyTemporaryFilesBeside(dir.path(), saves.fileName, {"reference"});
}

// A whole "Save configuration" of all six sections from a fake switch whose
// every register changes from one save to the next.
class ConfigSaveKill : public ::testing::Test {
protected:
    ConfigSaveKill() {
        network.add(kSwitch);
        registers = network.registers({kSwitch, 0x1234});
        // The registers a save reads; each gets a value of its own per generation.
        QTemporaryDir dir;
        save(0, dir.filePath("first.kcf"));
        for (const RegisterAccess &access : network.accesses())
            if (access.op == RegisterOp::Read)
                readRegisters.insert(access.reg);
    }

    bool save(int generation, const QString &path) {
        for (int reg : readRegisters)
            network.at(kSwitch).setReg(reg, (generation * 0x101 + reg) & 0xFFFF);
        network.clearLog(); // the log would grow with every save
        return ConfigFiles::saveSwitchConfig(*registers, path).problem.isEmpty();
    }

    const MacAddress kSwitch = testMac(QStringLiteral("0A:1B:2C:3D:4E:5F"));
    ProgramStateGuard state;
    FakeNetwork network;
    FakeClock clock;
    std::unique_ptr<SwitchRegisters> registers;
    std::set<int> readRegisters;
};

TEST_F(ConfigSaveKill, WriterKilledAtRandomMomentsLeavesTheOldOrTheNewSave) {
    ASSERT_GT(readRegisters.size(), 20u) << "a save of all six sections reads many registers";
    // A save takes some milliseconds (a debug build's the most): about half
    // the kills come during the first save, the others later.
    expectWholeSavesAfterKills({"configuration", "0A_1B_2C_3D_4E_5F.kcf",
                                [&](int generation, const QString &path) { return save(generation, path); }, 40000},
                               20260102);
}

// The settings file's writes of several keys: the switch list of the switch
// database (entries, names, keys and count) and the window's size.
TEST(SettingsSaveKill, WriterKilledAtRandomMomentsLeavesTheOldOrTheNewSave) {
    ProgramStateGuard state;
    auto inSettings = [](const QString &path, const std::function<void()> &write) {
        AppPaths::setSettingsFilePath(path);
        write();
        AppPaths::setSettingsFilePath({});
        return QFile::exists(path);
    };
    const WholeSave cases[] = {
        {"switch list", "kelv.ini",
         [&](int generation, const QString &path) {
             // The same switches each time: a name and key of a switch no
             // longer listed stay in the file, so other switches would make a
             // save's text depend on the saves before it.
             QList<SwitchList::Row> rows;
             for (int i = 0; i < 40; ++i)
                 rows.append({QStringLiteral("switch %1 of list %2").arg(i).arg(generation),
                              QStringLiteral("02:00:00:00:10:%1").arg(i, 2, 10, QLatin1Char('0')),
                              QStringLiteral("0x%1").arg(generation + i, 0, 16)});
             return inSettings(path, [&] { SwitchList::write(rows); });
         },
         20000},
        {"window size", "kelv.ini",
         [&](int generation, const QString &path) {
             return inSettings(path, [&] { saveWindowSize(QSize(600 + generation, 400 + generation)); });
         },
         4000},
    };
    unsigned seed = 20260104;
    for (const WholeSave &c : cases) {
        SCOPED_TRACE(c.name);
        expectWholeSavesAfterKills(c, seed++);
    }
}

// The MAC programming log is appended to, never rewritten: a killed writer
// leaves every line whole, the last one there or not there at all.
TEST(MacLogKill, WriterKilledAtRandomMomentsLeavesWholeLines) {
    QTemporaryDir dir;
    const QString path = dir.filePath("maclog.ini");
    const QDateTime when(QDate(2026, 3, 5), QTime(14, 7, 9));
    auto attempt = [](int n) {
        return QStringLiteral("MAC 02:00:00:00:%1 programmed, attempt %2").arg(n % 100, 2, 10, QLatin1Char('0')).arg(n);
    };
    QByteArray expected;
    std::mt19937 random(20260103);
    std::uniform_int_distribution<int> delayMicroseconds(0, 3000);
    int inFile = 0;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        const std::optional<int> finished = killWriter(inFile + 1, std::chrono::microseconds(delayMicroseconds(random)),
                                                       [&](int n) { return appendMacLog(path, when, attempt(n)); });
        ASSERT_TRUE(finished) << "the writer stopped by itself";
        const int lastDone = std::max(*finished, inFile);
        for (int n = inFile + 1; n <= lastDone; ++n)
            expected += macLogLine(when, attempt(n)).toUtf8();
        const QByteArray withNext = expected + macLogLine(when, attempt(lastDone + 1)).toUtf8();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly) || lastDone == 0);
        const QByteArray text = file.readAll();
        if (text == withNext) {
            expected = withNext;
            inFile = lastDone + 1;
        } else {
            ASSERT_EQ(text, expected) << "last finished line " << lastDone << ", the log ends in \""
                                      << text.right(80).toStdString() << '"';
            inFile = lastDone;
        }
    }
    EXPECT_GT(inFile, 0) << "no round got a line through";
    expectOnlyTemporaryFilesBeside(dir.path(), "maclog.ini");
}

} // namespace
