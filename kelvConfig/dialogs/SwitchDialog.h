// Base of the dialogs that change one switch.
//
// The dialog is handed the switch it works on when it opens (the page that
// opens it takes the active switch once), so its reads and its OK address
// one identity with one port layout. OK collects the controls into a plain
// change and hands it to acceptWith(): the core change runs under the wait
// cursor; the dialog closes when it succeeded, and on a failure reports it
// with the dialog's texts and stays open, so nothing the user chose is lost.
#pragma once

#include "core/switch/RegisterMessages.h"
#include "core/switch/SwitchContext.h"

#include <QDialog>

#include <functional>
#include <optional>

class SwitchDialog : public QDialog {
    Q_OBJECT
protected:
    // `sw` empty: no switch is discovered; OK then does nothing.
    SwitchDialog(std::optional<SwitchContext> sw, QWidget *parent);

    const std::optional<SwitchContext> &switchContext() const { return switch_; }

    // OK's one path: runs apply(switch) and closes on success; nothing while
    // no switch is discovered.
    void acceptWith(const std::function<RegisterStatus(const SwitchContext &sw)> &apply);
    // The texts of a failure's message (the standard ones by default).
    virtual const RegisterMessageTable &registerMessages() const { return standardRegisterMessages(); }
    // What OK writes, for the status line ("Port configuration"); the title by default.
    virtual QString writeSubject() const { return windowTitle(); }

private:
    std::optional<SwitchContext> switch_;
};
