// The System menu's "Save configuration" and "Load configuration" of the
// main window: the file dialog, the choice of the switch to load into, the
// questions, the wait cursor and the status bar lines around the core's
// configuration-file commands (core/program/ConfigFileCommand.h).
#pragma once

#include "core/base/MacAddress.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;
class StatusBar;

// Chooses the switch a configuration file is loaded into, offering
// `preselected` first when it is listed; nothing when the user cancels. Tests replace the "Setting Active Switch"
// dialog with it; an empty chooser restores the dialog.
using LoadTargetChooser =
    std::function<std::optional<MacAddress>(QWidget *parent, const std::optional<MacAddress> &preselected)>;
void setLoadTargetChooser(LoadTargetChooser chooser);

class ConfigFileMenuCommands {
public:
    // `settleUnappliedChanges` asks about the pages' changes not written yet;
    // false: the user stays, and a load into the active switch does nothing.
    ConfigFileMenuCommands(QWidget *window, StatusBar *statusBar, std::function<bool()> settleUnappliedChanges);

    // The active switch's configuration into its file.
    void save();
    // A file the user chooses into the switch the user chooses.
    void load();

private:
    QWidget *window_;
    StatusBar *statusBar_;
    std::function<bool()> settleUnappliedChanges_;
    QString lastLoadedFile_; // where the next file dialog starts
};
