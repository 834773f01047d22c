// The program's start on the core alone, on the fake library: what start-up
// reads from the settings file and what it hands the library and the
// program-wide values, before any window exists.
#include "core/base/ProgramState.h"
#include "core/files/Settings.h"
#include "core/program/ProgramStart.h"
#include "core/switch/ActiveSwitch.h"
#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "support/ScopedWorkingDirectory.h"
#include "support/TestMac.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class ProgramStart : public ::testing::Test {
protected:
    void TearDown() override { setDefaultAuthKey(LibraryDefaultAuthKey); }

    void writeSettings(const QByteArray &content) {
        QFile file(dir.file("kelv.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    FakeNetwork network;
};

TEST_F(ProgramStart, WithoutASettingsFileHandsTheDefaultsOverAndNothingElse) {
    // Left over from before: the start puts them back.
    activeSwitch().setIdentity(testMac("02:00:00:00:10:01"), 0x4321);
    activeSwitch().setPortLayout({2, 26});
    ResetEventMode = 2;

    const StartupSettings read = startProgram(dir.path() + "/", {}, runsInstalled(), network);
    EXPECT_EQ(AppPaths::workingDirectory(), dir.path());
    EXPECT_EQ(read.counterInterval, 20);
    EXPECT_EQ(read.helloInterval, 100);
    EXPECT_EQ(read.resetEventMode, 0);
    EXPECT_EQ(read.defaultAuthKey, LibraryDefaultAuthKey);

    // No adapter opened, no hello sent, no unicast list set: the window does that.
    EXPECT_EQ(network.libraryCalls(), (QStringList{"hello interval 100", "hello key 0x1234"}));
    EXPECT_EQ(CounterPollingInterval.load(), 20);
    EXPECT_EQ(ResetEventMode.load(), 0);
    EXPECT_EQ(defaultAuthKey(), LibraryDefaultAuthKey);
    EXPECT_EQ(activeSwitch().identity(), (SwitchIdentity{MacAddress{}, LibraryDefaultAuthKey}));
    EXPECT_EQ(activeSwitch().layout(), PortLayout{});
    EXPECT_FALSE(QFile::exists(dir.file("kelv.ini"))) << "reading creates no file";
}

TEST_F(ProgramStart, ValuesFromTheFileIncludingTheDefaultKey) {
    writeSettings("[INTERVAL]\r\ncounter=7\r\nhello=3\r\n[SYSTEM]\r\nResetEvent=2\r\n"
                  "[APPLICATION]\r\ndefaultAuthKey=0xBEEF\r\n[AUTH]\r\n0A:1B:2C:3D:4E:5F=0x1f\r\n");
    const StartupSettings read = startProgram(dir.path(), {}, runsInstalled(), network);
    EXPECT_EQ(read.counterInterval, 7);
    EXPECT_EQ(read.helloInterval, 3);
    EXPECT_EQ(read.resetEventMode, 2);
    EXPECT_EQ(read.defaultAuthKey, 0xBEEF);

    EXPECT_EQ(network.libraryCalls(), (QStringList{"hello interval 3", "hello key 0xBEEF"}));
    EXPECT_EQ(network.helloKey(), 0xBEEF);
    EXPECT_EQ(CounterPollingInterval.load(), 7);
    EXPECT_EQ(ResetEventMode.load(), 2);
    EXPECT_EQ(activeSwitch().authKey(), 0xBEEF);
    EXPECT_EQ(authKeyOf("0a:1b:2c:3d:4e:5f"), 31);
    EXPECT_EQ(authKeyOf("00:00:00:00:00:01"), 0xBEEF) << "a missing key falls back to the default key";
}

// Intervals are used as read, except that a hand-edited 0 or less would make
// the hello generator and the counter polling run without a pause.
TEST_F(ProgramStart, IntervalsBelowOneSecondBecomeOneSecond) {
    struct Case {
        const char *text;
        int interval;
    };
    for (const Case &c : {Case{"1", 1}, Case{"0", 1}, Case{"-5", 1}, Case{"250", 250}}) {
        writeSettings(QByteArray("[INTERVAL]\ncounter=") + c.text + "\nhello=" + c.text + "\n");
        network.clearLog();
        const StartupSettings read = startProgram(dir.path(), {}, runsInstalled(), network);
        EXPECT_EQ(read.helloInterval, QByteArray(c.text).toInt()) << c.text;
        EXPECT_EQ(network.helloInterval(), c.interval) << c.text;
        EXPECT_EQ(CounterPollingInterval.load(), c.interval) << c.text;
    }
}

// A command-line tool names its settings file; every lookup then reads that
// file, and a start without one goes back to kelv.ini of the working directory.
TEST_F(ProgramStart, ANamedSettingsFileReplacesTheWorkingDirectorysOne) {
    writeSettings("[INTERVAL]\nhello=3\n[AUTH]\n0A:1B:2C:3D:4E:5F=0x11\n");
    const QString other = dir.file("elsewhere.ini");
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[INTERVAL]\nhello=7\n[AUTH]\n0A:1B:2C:3D:4E:5F=0x22\n");
    file.close();

    EXPECT_EQ(startProgram(dir.path(), other, runsInstalled(), network).helloInterval, 7);
    EXPECT_EQ(AppPaths::workingDirectory(), dir.path()) << "configuration files still go to the working directory";
    EXPECT_EQ(settingsFile().path(), other);
    EXPECT_EQ(authKeyOf("0A:1B:2C:3D:4E:5F"), 0x22);

    EXPECT_EQ(startProgram(dir.path(), {}, runsInstalled(), network).helloInterval, 3);
    EXPECT_EQ(settingsFile().path(), dir.file("kelv.ini"));
    EXPECT_EQ(authKeyOf("0A:1B:2C:3D:4E:5F"), 0x11);
}

} // namespace
