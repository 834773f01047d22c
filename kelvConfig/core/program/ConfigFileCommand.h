// The System menu's "Save configuration" and "Load configuration" without
// widgets: the check a load makes before it asks anything, and every text
// the two commands tell. The main window runs them with its dialogs and
// status bar (mainwindow/ConfigFileMenuCommands.h).
#pragma once

#include "core/base/MacAddress.h"
#include "core/program/ConfigFiles.h"
#include "core/program/SavedPortLayout.h"

#include <QString>
#include <QTime>

namespace ConfigFileCommand {

// The status line while the active switch's configuration is saved.
QString savingText(const QString &switchName);

// What a finished save tells.
struct SaveOutcome {
    QString statusText;          // the status bar line
    bool aboutTheSwitch = false; // the line tells an activity of the switch
    // The message of a failed save; empty when the file was written. Told
    // every time: the user asked for this file and must not take it for saved.
    QString failureText;
};
SaveOutcome saveOutcome(const ConfigFiles::SaveResult &saved, const QString &switchName, bool discovered,
                        const QTime &at);

// The warning for a file that cannot be read, empty when it can. The file
// is not opened to find out: a FIFO would block the window for ever.
QString unreadableFileText(const QString &path);
// The question whether a file of another port layout is to be loaded all the same.
QString layoutMismatchQuestion(const PortLayoutMismatch &mismatch, const MacAddress &target, const QString &targetName);
QString layoutMismatchDetail(const QString &path);

// The status lines of a load: while it runs and when it ended. A section
// that failed told its own message; the line must not say loaded.
QString loadingText(const QString &targetName);
QString loadedText(bool loaded, const QString &path, const QString &targetName, const QTime &at);

} // namespace ConfigFileCommand
