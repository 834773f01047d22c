// Where the program keeps the user's files: kelv.ini of the working directory
// wins; otherwise an installed program uses the user's configuration folder
// ($XDG_CONFIG_HOME/kelv, else ~/.config/kelv), made private at its start,
// and keeps the switches' files beside it; a build-tree run keeps everything
// in the working directory. File dialogs of an installed program start in the
// user's documents folder (home without one).
#include "core/files/Settings.h"
#include "core/program/ConfigFiles.h"
#include "core/program/ProgramStart.h"
#include "core/switch/ActiveSwitch.h"
#include "support/FakeSwitch.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Sets an environment variable (or removes it) for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const std::optional<QString> &value) : name_(name) {
        if (qEnvironmentVariableIsSet(name))
            previous_ = qEnvironmentVariable(name);
        if (value)
            qputenv(name, value->toLocal8Bit());
        else
            qunsetenv(name);
    }
    ~ScopedEnv() {
        if (previous_)
            qputenv(name_, previous_->toLocal8Bit());
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *name_;
    std::optional<QString> previous_;
};

enum class Folder { WorkingDirectory, XdgConfig, HomeConfig, Documents, Home };

struct Case {
    const char *name;
    bool workingDirectoryHasSettings;
    bool installed;
    bool xdgConfigHomeSet;
    bool documentsExist;
    Folder files;  // kelv.ini and the switches' configuration files
    Folder dialog; // where file dialogs start
};

class FileLocations : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.isValid() && home.isValid() && xdg.isValid());
        // No user-dirs.dirs in this home: Documents is the documents folder.
        documents = home.filePath("Documents");
    }

    QString folderOf(Folder folder) const {
        switch (folder) {
        case Folder::WorkingDirectory: return work.path();
        case Folder::XdgConfig: return xdg.filePath("kelv");
        case Folder::HomeConfig: return home.filePath(".config/kelv");
        case Folder::Documents: return documents;
        case Folder::Home: return home.path();
        }
        return {};
    }

    static bool isPrivateFolder(const QString &path) {
        const QFileInfo info(path);
        return info.isDir() && (info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther)) == 0;
    }

    ProgramStateGuard state;
    FakeNetwork network;
    QTemporaryDir work;
    QTemporaryDir home;
    QTemporaryDir xdg;
    QString documents;
};

TEST_F(FileLocations, SettingsFileSwitchFilesAndDialogsFollowTheRule) {
    const Case cases[] = {
        {"build tree", false, false, true, true, Folder::WorkingDirectory, Folder::WorkingDirectory},
        {"build tree, no XDG", false, false, false, false, Folder::WorkingDirectory, Folder::WorkingDirectory},
        {"build tree with kelv.ini", true, false, true, true, Folder::WorkingDirectory, Folder::WorkingDirectory},
        {"installed with kelv.ini", true, true, true, true, Folder::WorkingDirectory, Folder::Documents},
        {"installed with kelv.ini, no XDG", true, true, false, false, Folder::WorkingDirectory, Folder::Home},
        {"installed", false, true, true, true, Folder::XdgConfig, Folder::Documents},
        {"installed, no documents", false, true, true, false, Folder::XdgConfig, Folder::Home},
        {"installed, no XDG", false, true, false, true, Folder::HomeConfig, Folder::Documents},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(xdg.path()).removeRecursively();
        QDir(home.path()).removeRecursively();
        QFile::remove(work.filePath("kelv.ini"));
        ASSERT_TRUE(QDir().mkpath(xdg.path()) && QDir().mkpath(home.path()));
        if (c.documentsExist)
            ASSERT_TRUE(QDir().mkpath(documents));
        if (c.workingDirectoryHasSettings) {
            QFile file(work.filePath("kelv.ini"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("[INTERVAL]\nhello=9\n");
        }
        const ScopedEnv homeEnv("HOME", home.path());
        const ScopedEnv xdgEnv("XDG_CONFIG_HOME", c.xdgConfigHomeSet ? std::optional(xdg.path()) : std::nullopt);

        const StartupSettings read = startProgram(work.path(), {}, c.installed, network);
        const QString files = folderOf(c.files);
        EXPECT_EQ(AppPaths::workingDirectory(), work.path());
        EXPECT_EQ(AppPaths::settingsFilePath(), files + "/kelv.ini");
        EXPECT_EQ(read.helloInterval, c.workingDirectoryHasSettings ? 9 : 100) << "read from the chosen file";
        EXPECT_EQ(AppPaths::dialogFolder(), folderOf(c.dialog));
        EXPECT_EQ(AppPaths::openDialogStart({}), c.installed ? folderOf(c.dialog) : QString())
            << "a build-tree run leaves the start to the dialog";
        EXPECT_EQ(AppPaths::openDialogStart("/x/last.kcf"), "/x/last.kcf");
        EXPECT_EQ(AppPaths::macLogPath(), files + "/maclog.ini");

        // The switches' own files sit beside the settings file.
        activeSwitch().setIdentity(testMac("02:00:00:00:10:01"), 0x1234);
        EXPECT_EQ(ConfigFiles::activeSwitchConfigPath(), files + "/02_00_00_00_10_01.kcf");

        // A write lands in the chosen settings file; the user's folder is
        // made at the start and readable by its owner only.
        EXPECT_EQ(switchNameOrGenerate("02:00:00:00:10:01", 4), "SWITCH4");
        EXPECT_TRUE(IniFile(files + "/kelv.ini").readValue(Ini::System, "02:00:00:00:10:01"));
        if (c.files != Folder::WorkingDirectory) {
            EXPECT_TRUE(isPrivateFolder(files));
            if (c.files == Folder::HomeConfig)
                EXPECT_TRUE(isPrivateFolder(QFileInfo(files).path())) << "~/.config made as well";
            EXPECT_FALSE(QFile::exists(work.filePath("kelv.ini"))) << "nothing is written to the working directory";
        } else {
            EXPECT_FALSE(QFileInfo::exists(folderOf(Folder::XdgConfig))) << "no user folder is made";
            EXPECT_FALSE(QFileInfo::exists(folderOf(Folder::HomeConfig))) << "no user folder is made";
        }
    }
}

// A settings file named on the command line wins over every place; the
// switches' files stay in the place the rule chose.
TEST_F(FileLocations, ANamedSettingsFileWinsOverTheUsersFolder) {
    const ScopedEnv homeEnv("HOME", home.path());
    const ScopedEnv xdgEnv("XDG_CONFIG_HOME", xdg.path());
    const QString named = work.filePath("named.ini");
    startProgram(work.path(), named, true, network);
    EXPECT_EQ(AppPaths::settingsFilePath(), named);
    EXPECT_EQ(AppPaths::filesFolder(), xdg.filePath("kelv"));
}

// A run that sets only the working directory (tests, benchmarks) keeps all
// files there, whatever a start before it chose.
TEST_F(FileLocations, SettingTheWorkingDirectoryPutsTheFilesBackIntoIt) {
    const ScopedEnv xdgEnv("XDG_CONFIG_HOME", xdg.path());
    startProgram(work.path(), {}, true, network);
    ASSERT_EQ(AppPaths::filesFolder(), xdg.filePath("kelv"));
    AppPaths::setWorkingDirectory(home.path());
    EXPECT_EQ(AppPaths::settingsFilePath(), home.filePath("kelv.ini"));
    EXPECT_EQ(AppPaths::dialogFolder(), home.path());
}

} // namespace
