// Settings lookups: start-up values, keys, names, paths, selector texts.
#include "core/switch/ActiveSwitch.h"
#include "core/base/ProgramState.h"
#include "core/program/SwitchSelector.h"
#include "support/ModalDriver.h"
#include "dialogs/selectAdapter.h"
#include "mainwindow/tabula.h"

#include <kelvLib.h>

#include <QFile>
#include <gtest/gtest.h>

namespace {

void writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST(Startup, NoSettingsFileGivesTheDefaults) {
    ScopedWorkingDirectory dir;
    StartupSettings s = readStartupSettings(settingsFile());
    EXPECT_EQ(s.counterInterval, 20);
    EXPECT_EQ(s.helloInterval, 100);
    EXPECT_EQ(s.resetEventMode, 0);
    EXPECT_EQ(s.defaultAuthKey, KELV_DEFAULT_AUTH_KEY);

    applyStartupSettings(s);
    int hello = 0, key = 0;
    helloGeneratorGetHelloInterval(&hello);
    helloGeneratorGetAuthKey(&key);
    EXPECT_EQ(hello, 100);
    EXPECT_EQ(key, KELV_DEFAULT_AUTH_KEY);
    EXPECT_EQ(CounterPollingInterval.load(), 20);
    EXPECT_EQ(ResetEventMode.load(), 0);
    EXPECT_EQ(activeSwitch().authKey(), KELV_DEFAULT_AUTH_KEY);
    EXPECT_TRUE(activeSwitch().mac().isZero());
    EXPECT_EQ(activeSwitch().layout().portCount, 0);
    EXPECT_FALSE(QFile::exists(dir.file("kelv.ini"))) << "reading creates no file";
}

TEST(Startup, ValuesFromTheFileIncludingTheDefaultKey) {
    ScopedWorkingDirectory dir;
    writeFile(dir.file("kelv.ini"),
              "[INTERVAL]\r\ncounter=7\r\nhello=1\r\n[SYSTEM]\r\nResetEvent=2\r\n"
              "[APPLICATION]\r\ndefaultAuthKey=0xBEEF\r\n[AUTH]\r\n0A:1B:2C:3D:4E:5F=0x1f\r\n");
    StartupSettings s = readStartupSettings(settingsFile());
    EXPECT_EQ(s.counterInterval, 7);
    EXPECT_EQ(s.helloInterval, 1); // used as is
    EXPECT_EQ(s.resetEventMode, 2);
    EXPECT_EQ(s.defaultAuthKey, 0xBEEF);

    applyStartupSettings(s);
    int key = 0;
    helloGeneratorGetAuthKey(&key);
    EXPECT_EQ(key, 0xBEEF);
    EXPECT_EQ(authKeyOf("0a:1b:2c:3d:4e:5f"), 31);
    EXPECT_EQ(authKeyOf("00:00:00:00:00:01"), 0xBEEF) << "a missing key falls back to the default key";
    applyStartupSettings(StartupSettings{20, 100, 0, KELV_DEFAULT_AUTH_KEY});
}

TEST(Settings, WorkingDirectoryLosesOneTrailingSeparator) {
    EXPECT_EQ(AppPaths::workingDirectoryFrom("/home/user/"), "/home/user");
    EXPECT_EQ(AppPaths::workingDirectoryFrom("/home/user"), "/home/user");
    EXPECT_EQ(AppPaths::workingDirectoryFrom("/"), "");
    AppPaths::setWorkingDirectory(AppPaths::workingDirectoryFrom("/"));
    EXPECT_EQ(AppPaths::settingsFilePath(), "/kelv.ini");
    EXPECT_EQ(AppPaths::macLogPath(), "/maclog.ini");
}

TEST(Settings, NameGenerationWritesOnlyForAMissingName) {
    ScopedWorkingDirectory dir;
    writeFile(dir.file("kelv.ini"), "[SYSTEM]\n02:00:00:00:10:01=\n02:00:00:00:10:02=core\n");
    EXPECT_EQ(switchNameOrGenerate("02:00:00:00:10:01", 1), "") << "an empty name is a name";
    EXPECT_EQ(switchNameOrGenerate("02:00:00:00:10:02", 2), "core");
    EXPECT_EQ(switchNameOrGenerate("02:00:00:00:10:03", 3), "SWITCH3");
    EXPECT_EQ(switchName("02:00:00:00:10:03"), "SWITCH3");
    EXPECT_EQ(switchName("02:00:00:00:10:04"), "NEW");
}

TEST(SwitchSelector, EntryTextAndItsMac) {
    EXPECT_EQ(selectorEntryText("0A:1B:2C:3D:4E:5F", "SWITCH1"), "0A:1B:2C:3D:4E:5F (SWITCH1)");
    EXPECT_EQ(macTextOfSelectorEntry("0A:1B:2C:3D:4E:5F (SWITCH1)"), "0A:1B:2C:3D:4E:5F");
    EXPECT_EQ(macTextOfSelectorEntry("0A:1B:2C:3D:4E:5F(x y)"), "0A:1B:2C:3D:4E:5F");
    EXPECT_EQ(macTextOfSelectorEntry("0A:1B:2C:3D:4E:5F ()"), "0A:1B:2C:3D:4E:5F");
}

TEST(MacAddressText, FormsAndParsing) {
    auto mac = MacAddress::fromText("0a:1b:2c:3d:4e:5f");
    ASSERT_TRUE(mac);
    EXPECT_EQ(mac->text(), "0A:1B:2C:3D:4E:5F");
    EXPECT_EQ(mac->configFileName(), "0A_1B_2C_3D_4E_5F.kcf");
    EXPECT_FALSE(MacAddress::fromText("0A:1B:2C"));
}

TEST(SelectAdapter, SortedNamesKeepTheirLibraryIndex) {
    const QList<AdapterChoice> adapters = sortedAdapters({"wlan0", "eth1", "veth-b", "eth0"});
    QStringList names;
    QList<int> indices;
    for (const AdapterChoice &a : adapters) {
        names << a.name;
        indices << a.libraryIndex;
    }
    EXPECT_EQ(names, QStringList({"eth0", "eth1", "veth-b", "wlan0"}));
    EXPECT_EQ(indices, QList<int>({3, 1, 2, 0}));
}

} // namespace
