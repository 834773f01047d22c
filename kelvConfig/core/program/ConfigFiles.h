// The configuration-file commands of the System menu and the automatic
// reload after a reset, without widgets (callers show the wait cursor).
#pragma once

#include "core/files/ConfigFileSection.h"
#include "core/switch/SwitchIdentity.h"
#include "core/switch/SwitchLibrary.h"

#include <QString>

// The program's sections: the built-in ones unless a test changed them.
ConfigSections &configSections();
// Back to the built-in sections (keeps the pages' refreshes).
void restoreBuiltInSections();

namespace ConfigFiles {
// Working directory + the active switch's file name.
QString activeSwitchConfigPath();
struct SaveResult {
    QString path;
    QString problem; // why the file could not be written; empty when it was
};
// Creates the file when missing (an existing one keeps its content) and
// saves the switch's port layout (SavedPortLayout.h) and every section
// from the active switch, reached through `library`, into it, in one rewrite of the
// file (a crash during the save leaves the old file, or no file where there
// was none; a file that already holds what the save writes, as this program
// wrote it, is not written again). The window paints at most once a frame
// meanwhile. Sections save nothing while no switch is discovered, nor when
// what is in the file's place is no regular file. A
// failure is the caller's to tell, every time: it is not handed to the
// first-failure reporter of the settings writes.
SaveResult saveActiveSwitchConfig(SwitchLibrary &library = switchLibrary());
// The same for any switch into any file, whatever is discovered (a tool
// that saves the switches of a network one file each).
SaveResult saveSwitchConfig(SwitchRegisters &from, const QString &path);
// Loads every section of the file into the switch `loadTarget`, reached
// through `library` (nothing while no switch is discovered); afterwards refreshes the pages when it is
// the active switch and refreshPages is set. The target is handed in, one
// value per load, so a load by hand and the automatic reload of a reset
// switch on the discovery worker never write into each other's switch.
// True when every section loaded (false when nothing was loaded).
bool loadInto(const SwitchIdentity &loadTarget, const QString &path, bool refreshPages,
              SwitchLibrary &library = switchLibrary());
} // namespace ConfigFiles
