// A process that writes the settings file and is killed at any moment leaves
// the file as it was before the write or as it is after it: never a half
// file, never a lost key.
#include "core/files/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int KeptKeys = 200; // enough text that a write takes a while

QString keptKey(int i) { return QStringLiteral("switch%1").arg(i); }
QString keptValue(int i) { return QStringLiteral("name of switch %1").arg(i); }

// Writes counter values from first on and reports each finished write on
// the pipe, until it is killed. Never returns.
[[noreturn]] void runWriter(const QString &path, int first, int doneFd) {
    const IniFile ini(path);
    for (int value = first;; ++value) {
        if (!ini.writeString("COUNTER", "value", QString::number(value)))
            ::_exit(2);
        if (::write(doneFd, &value, sizeof value) != sizeof value)
            ::_exit(3);
    }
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
    int inFile = 0;
    int advanced = 0;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        int done[2];
        ASSERT_EQ(::pipe2(done, O_CLOEXEC), 0);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            ::close(done[0]);
            runWriter(path, inFile + 1, done[1]);
        }
        ::close(done[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << WEXITSTATUS(status);

        int lastDone = inFile;
        for (int value; ::read(done[0], &value, sizeof value) == sizeof value;)
            lastDone = value;
        ::close(done[0]);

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
    // What killed writers leave behind is their temporary file only.
    for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
        EXPECT_TRUE(name == "kelv.ini" || name.startsWith("kelv.ini.")) << name.toStdString();
}

} // namespace
