// Files the main window meets that are not what they seem: a settings file
// that cannot be written is told once per run, naming the file and the
// reason; a configuration file that is a FIFO is refused without blocking.
#include "core/files/Settings.h"
#include "mainwindow/tabulaDlg.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDriver.h"
#include "support/ProgramStateGuard.h"
#include "support/TestMac.h"
#include "widgets/FileDialog.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

TEST(SettingsWriteFailure, TheFirstFailedWriteIsToldOnceWithTheFileAndTheReason) {
    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("kelv.ini")); // not a file: every write fails, also as root
    MessageBoxRecorder boxes;
    CTabulaDlg window;

    EXPECT_FALSE(settingsFile().writeString(Ini::System, "02:00:00:00:10:01", "core"));
    EXPECT_FALSE(settingsFile().writeString(Ini::System, "02:00:00:00:10:02", "access"));

    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(
        boxes.texts()[0].startsWith("Settings are not being saved: " + dir.file("kelv.ini") + " cannot be written ("))
        << boxes.texts()[0].toStdString();
    EXPECT_EQ(boxes.shown()[0].caption, "warning");
}

TEST(LoadConfiguration, AFifoIsRefusedAtOnceAsAFileThatDoesNotExist) {
    ProgramStateGuard state;
    ScopedWorkingDirectory dir;
    const QString fifo = dir.file("02_00_00_00_10_01.kcf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    MessageBoxRecorder boxes;
    CTabulaDlg window;
    bool targetAsked = false;
    const OpenFileHandler previous = setOpenFileHandler([&](const QString &, const QString &) { return fifo; });
    setLoadTargetChooser([&](QWidget *, const std::optional<MacAddress> &) {
        targetAsked = true;
        return std::optional<MacAddress>();
    });
    window.OnLoadConfiguration(); // returns: opening the FIFO would block for ever
    setOpenFileHandler(previous);
    setLoadTargetChooser(nullptr);
    EXPECT_EQ(boxes.texts(), QStringList{"file " + fifo + " not exist!!"});
    EXPECT_FALSE(targetAsked);
}
