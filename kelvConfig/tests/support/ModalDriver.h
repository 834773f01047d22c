// Drives modal dialogs from tests: the action runs on the next modal widget
// as soon as it is shown (the dialog's exec() has started by then).
#pragma once

#include "support/ScopedWorkingDirectory.h"

#include <QWidget>

#include <functional>

// Polls for a new modal widget (not `current`) and runs action on it once.
void onNextModal(std::function<void(QWidget *dialog)> action, QWidget *current = nullptr);

class CTabulaDlg;
// The main window's start-up with the adapter dialog closed by Esc (no
// adapter opened); its caption goes to adapterCaption when given.
void initWithoutAdapter(CTabulaDlg &window, QString *adapterCaption = nullptr);
