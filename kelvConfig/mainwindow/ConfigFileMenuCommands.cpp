#include "mainwindow/ConfigFileMenuCommands.h"

#include "core/base/ProgramState.h"
#include "core/files/Settings.h"
#include "core/program/ConfigFileCommand.h"
#include "core/switch/ActiveSwitch.h"
#include "core/switch/SwitchAccess.h"
#include "dialogs/SetSwitchDlg.h"
#include "widgets/FileDialog.h"
#include "widgets/MessageBox.h"
#include "widgets/RegisterErrorBox.h"
#include "widgets/StatusBar.h"
#include "widgets/WaitCursor.h"
#include "widgets/WriteReport.h"

#include <QTime>

namespace {

LoadTargetChooser g_loadTargetChooser;

std::optional<MacAddress> chooseTarget(QWidget *parent, const std::optional<MacAddress> &preselected) {
    return g_loadTargetChooser ? g_loadTargetChooser(parent, preselected) : chooseLoadTarget(parent, preselected);
}

// Whether a file saved from a switch of another port layout is to be
// loaded into `target` all the same; the user is asked. A layout that
// cannot be read is reported and loads nothing.
bool loadDespiteLayout(const MacAddress &target, const QString &path, QWidget *parent) {
    const auto registers = switchRegisters(loadTargetIdentity(target));
    const RegisterResult<std::optional<PortLayoutMismatch>> mismatch =
        findPortLayoutMismatch(*registers, IniFile(path));
    if (!mismatch) {
        showRegisterError(mismatch.error(), standardRegisterMessages(), parent);
        return false;
    }
    if (!*mismatch)
        return true;
    MessageBoxRequest question;
    question.text = ConfigFileCommand::layoutMismatchQuestion(**mismatch, target, switchLabel(target));
    question.caption = QStringLiteral("warning");
    question.icon = QMessageBox::Warning;
    question.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    question.defaultButton = QMessageBox::Cancel;
    question.informativeText = ConfigFileCommand::layoutMismatchDetail(path);
    return showMessageBox(question, parent) == QMessageBox::Ok;
}

} // namespace

void setLoadTargetChooser(LoadTargetChooser chooser) { g_loadTargetChooser = std::move(chooser); }

ConfigFileMenuCommands::ConfigFileMenuCommands(QWidget *window, StatusBar *statusBar,
                                               std::function<bool()> settleUnappliedChanges)
    : window_(window), statusBar_(statusBar), settleUnappliedChanges_(std::move(settleUnappliedChanges)) {}

void ConfigFileMenuCommands::save() {
    const QString name = switchLabel(activeSwitch().mac());
    const bool discovered = DiscoveredSwitchCount.load() != 0;
    if (discovered)
        statusBar_->showActivity(ConfigFileCommand::savingText(name));
    ConfigFiles::SaveResult saved;
    {
        WaitCursor wait;
        saved = ConfigFiles::saveActiveSwitchConfig();
    }
    const ConfigFileCommand::SaveOutcome outcome =
        ConfigFileCommand::saveOutcome(saved, name, discovered, QTime::currentTime());
    if (outcome.aboutTheSwitch)
        statusBar_->showSwitchActivity(outcome.statusText, activeSwitch().mac());
    else
        statusBar_->showActivity(outcome.statusText);
    if (!outcome.failureText.isEmpty())
        showMessageBox(outcome.failureText, QStringLiteral("error"), QMessageBox::Warning, QMessageBox::Ok, window_);
}

void ConfigFileMenuCommands::load() {
    const QString path =
        chooseOpenFileName(window_, QStringLiteral("Load configuration"), AppPaths::openDialogStart(lastLoadedFile_),
                           QStringLiteral("Osprel(*.kcf);;ALL(*.*)"));
    if (path.isEmpty())
        return;
    lastLoadedFile_ = path;
    if (const QString unreadable = ConfigFileCommand::unreadableFileText(path); !unreadable.isEmpty()) {
        showMessageBox(unreadable, QStringLiteral("warning"), QMessageBox::Warning, QMessageBox::Ok, window_);
        return;
    }
    const std::optional<MacAddress> loadTarget = chooseTarget(window_, macOfConfigFileName(path));
    if (!loadTarget)
        return;
    if (*loadTarget == activeSwitch().mac() && !settleUnappliedChanges_())
        return;
    if (!loadDespiteLayout(*loadTarget, path, window_))
        return;
    const QString name = switchLabel(*loadTarget);
    statusBar_->showActivity(ConfigFileCommand::loadingText(name));
    bool loaded = false;
    {
        WaitCursor wait;
        loaded = ConfigFiles::loadInto(loadTargetIdentity(*loadTarget), path, true);
    }
    statusBar_->showSwitchActivity(ConfigFileCommand::loadedText(loaded, path, name, QTime::currentTime()),
                                   *loadTarget);
}
