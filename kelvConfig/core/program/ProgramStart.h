// What the program does before its first window, without widgets: a
// command-line tool on the core starts the same way.
#pragma once

#include "core/base/InstalledProgram.h"
#include "core/files/Settings.h"
#include "core/switch/SwitchLibrary.h"

#include <QString>

// The working directory from the current directory and the places of the
// user's files (AppPaths::chooseFileLocations; the user's configuration
// folder is created when chosen), then the leftover temporary files removed
// (removeLeftoverTemporaryFiles), then the start-up settings read from the
// settings file (or from `settingsPath` when one is named) and handed over
// (applyStartupSettings). Returns what was read.
StartupSettings startProgram(const QString &currentDirectory, const QString &settingsPath = {},
                             bool installed = runsInstalled(), SwitchLibrary &library = switchLibrary());

// Hands the start-up settings over: the counter interval, the reset-event
// mode and the default key to the program-wide values, the hello interval
// and the default key (as the broadcast hello's key) to the library; the
// active switch starts without a switch, with the default key.
void applyStartupSettings(const StartupSettings &settings, SwitchLibrary &library = switchLibrary());

// Removes the temporary files that writers killed before their rename left
// behind: those of the settings file at settingsPath, of "maclog.ini" and of
// the configuration files in the folder of the user's files. Nothing else is touched.
void removeLeftoverTemporaryFiles(const QString &settingsPath);
