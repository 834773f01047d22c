// Settings lookups: keys, names, paths, selector texts.
#include "core/files/Settings.h"
#include "core/program/SwitchSelector.h"
#include "support/ModalDriver.h"
#include "dialogs/selectAdapter.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

void writeFile(const QString &path, const QByteArray &content) {
    // An ASSERT that fails here leaves only this helper; the calling test carries on.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST(Settings, WorkingDirectoryLosesOneTrailingSeparator) {
    EXPECT_EQ(AppPaths::workingDirectoryFrom("/home/user/"), "/home/user");
    EXPECT_EQ(AppPaths::workingDirectoryFrom("/home/user"), "/home/user");
    // The root becomes empty, so that appending "/kelv.ini" gives one slash and not two.
    EXPECT_EQ(AppPaths::workingDirectoryFrom("/"), "");
    AppPaths::setWorkingDirectory(AppPaths::workingDirectoryFrom("/"));
    EXPECT_EQ(AppPaths::settingsFilePath(), "/kelv.ini");
    EXPECT_EQ(AppPaths::macLogPath(), "/maclog.ini");
}

TEST(Settings, NameGenerationWritesOnlyForAMissingName) {
    ScopedWorkingDirectory dir;
    // One key with an empty value, one with a name; the address ending in 03 is absent and is the
    // only one to get a generated name.
    writeFile(dir.file("kelv.ini"), "[SYSTEM]\n02:00:00:00:10:01=\n02:00:00:00:10:02=core\n");
    EXPECT_EQ(switchNameOrGenerate("02:00:00:00:10:01", 1), "") << "an empty name is a name";
    EXPECT_EQ(switchNameOrGenerate("02:00:00:00:10:02", 2), "core");
    EXPECT_EQ(switchNameOrGenerate("02:00:00:00:10:03", 3), "SWITCH3");
    // Reads the generated name back, which shows it was stored; a plain lookup of an unknown
    // address gives "NEW".
    EXPECT_EQ(switchName("02:00:00:00:10:03"), "SWITCH3");
    EXPECT_EQ(switchName("02:00:00:00:10:04"), "NEW");
}

TEST(SwitchSelector, EntryTextAndItsMac) {
    EXPECT_EQ(selectorEntryText("0A:1B:2C:3D:4E:5F", "SWITCH1"), "0A:1B:2C:3D:4E:5F (SWITCH1)");
    EXPECT_EQ(macTextOfSelectorEntry("0A:1B:2C:3D:4E:5F (SWITCH1)"), "0A:1B:2C:3D:4E:5F");
    // The space before the parenthesis is optional, and the name may hold spaces or be empty.
    EXPECT_EQ(macTextOfSelectorEntry("0A:1B:2C:3D:4E:5F(x y)"), "0A:1B:2C:3D:4E:5F");
    EXPECT_EQ(macTextOfSelectorEntry("0A:1B:2C:3D:4E:5F ()"), "0A:1B:2C:3D:4E:5F");
}

TEST(MacAddressText, FormsAndParsing) {
    auto mac = MacAddress::fromText("0a:1b:2c:3d:4e:5f");
    // Fatal, because the result is dereferenced next.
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
    // The index is the position in the list passed in, not the sorted one: "eth0" comes first but
    // was given last, so it keeps 3.
    EXPECT_EQ(indices, QList<int>({3, 1, 2, 0}));
}

} // namespace
