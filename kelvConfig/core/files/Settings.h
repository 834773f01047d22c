// The program's settings file kelv.ini (AppPaths says where): its paths,
// section and key names, and the lookups that several windows share.
// Each lookup looks at the file when called, so hand edits take effect at
// the next use (only the start-up values are read once).
#pragma once

#include "core/files/IniFile.h"

#include <QList>
#include <QSize>
#include <QString>

namespace Ini {
inline const QString Interval = QStringLiteral("INTERVAL");
inline const QString System = QStringLiteral("SYSTEM");
inline const QString Auth = QStringLiteral("AUTH");
inline const QString SwitchDb = QStringLiteral("SWDB");
inline const QString Application = QStringLiteral("APPLICATION");
// The main window's last size and the MIB Counter page's split.
inline const QString Window = QStringLiteral("WINDOW");
inline const QString WidthKey = QStringLiteral("width");
inline const QString HeightKey = QStringLiteral("height");
inline const QString CounterSplitKey = QStringLiteral("counterSplit");

inline const QString CounterKey = QStringLiteral("counter");
inline const QString HelloKey = QStringLiteral("hello");
inline const QString ResetEventKey = QStringLiteral("ResetEvent");
inline const QString TitleKey = QStringLiteral("title");
inline const QString CopyrightKey = QStringLiteral("copyright");
inline const QString EditMacKey = QStringLiteral("editMac");
inline const QString AuthEditKey = QStringLiteral("auth");
// The code that unlocks the script console.
inline const QString ScriptUnlockKey = QStringLiteral("scriptUnlockCode");
// The key every lookup of a switch's authentication key falls back to.
inline const QString DefaultAuthKeyKey = QStringLiteral("defaultAuthKey");

inline const QString NoName = QStringLiteral("NEW");
inline const QString DefaultTitle = QStringLiteral("Harbinet");
inline const QString DefaultScriptUnlockCode = QStringLiteral("gondola");
inline const QString DefaultCopyright = QStringLiteral("Copyright (C) 2026 the kelv developers");
} // namespace Ini

namespace AppPaths {
// The current directory without one trailing separator ("/" becomes "").
QString workingDirectoryFrom(const QString &currentDirectory);
// Set once at start-up, before any other thread runs; read everywhere after.
// Setting it also puts the user's files back into it (setFileLocations({})).
void setWorkingDirectory(const QString &directory);
QString workingDirectory();
// A file name placed in the working directory.
QString inWorkingDirectory(const QString &fileName);

// Where the program keeps the user's files; an empty folder means the
// working directory.
struct FileLocations {
    QString filesFolder;  // kelv.ini, the switches' configuration files, the MAC log
    QString dialogFolder; // where file dialogs start
    friend bool operator==(const FileLocations &, const FileLocations &) = default;
};
// The user's configuration folder of this program: $XDG_CONFIG_HOME/kelv, or
// ~/.config/kelv without it.
QString userConfigFolder();
// The user's documents folder, or the home folder when there is none.
QString userDocumentsFolder();
// A kelv.ini in the working directory always wins, so the files of a
// working directory keep working; a build-tree run keeps everything in the
// working directory too. An installed program without one keeps its files
// in userConfigFolder(). An installed program's file dialogs start in the
// user's documents folder.
FileLocations chooseFileLocations(const QString &workingDirectory, bool installed);
// Set at start-up, after the working directory.
void setFileLocations(const FileLocations &locations);
// The folder of kelv.ini and the switches' own files.
QString filesFolder();
// A file name placed in filesFolder(): a switch's configuration file.
QString inFilesFolder(const QString &fileName);
// Where a file dialog starts when there is no previous choice.
QString dialogFolder();
// Where an open-file dialog starts: the previous choice, else the folder
// chosen for dialogs (an installed program's documents folder), else empty
// (the dialog's own start, the current directory).
QString openDialogStart(const QString &previousChoice);
// Creates the folder and its missing parents, each readable by the owner
// only (they hold authentication keys); true when it exists afterwards.
bool makePrivateFolder(const QString &folder);

// kelv.ini in filesFolder(), unless another settings file was named (a
// command-line tool's option).
QString settingsFilePath();
// Names the settings file; an empty path goes back to kelv.ini in
// filesFolder(). Set at start-up, like the working directory.
void setSettingsFilePath(const QString &path);
QString macLogPath();
} // namespace AppPaths

IniFile settingsFile();

// The default authentication key of this run: [APPLICATION] defaultAuthKey,
// read at start-up (default LibraryDefaultAuthKey).
int defaultAuthKey();
void setDefaultAuthKey(int key);

// [AUTH] key of a switch, the default authentication key when absent.
int authKeyOf(const QString &macText);
int authKeyOf(const QString &macText, const IniFile::Snapshot &settings);
// [SYSTEM] name of a switch; "NEW" when it has none.
QString switchName(const QString &macText);
QString switchName(const QString &macText, const IniFile::Snapshot &settings);
// "SWITCH<number>": the name a switch without one gets.
QString generatedSwitchName(int number);
// As switchName, but a switch without a name gets generatedSwitchName(number),
// which is written back at once. Only a missing key counts as no name.
QString switchNameOrGenerate(const QString &macText, int number);

// [WINDOW] width and height; empty when not saved yet.
QSize savedWindowSize();
void saveWindowSize(const QSize &size);
// [WINDOW] counterSplit "list,plot" heights; empty when not saved or unreadable.
QList<int> savedCounterSplit();
void saveCounterSplit(const QList<int> &heights);
// [APPLICATION] scriptUnlockCode, "gondola" when absent; read at each try.
QString scriptUnlockCode();

// Values the program reads once before its main window exists.
struct StartupSettings {
    int counterInterval = 20;
    int helloInterval = 100;
    int resetEventMode = 0;
    int defaultAuthKey = 0;
};
StartupSettings readStartupSettings(const IniFile &settings);
