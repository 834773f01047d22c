// "Device Reset", asked before a switch without its own controller restarts:
// it comes back with its factory defaults. Yes answers Yes; No, Escape and
// the close box answer No.
#pragma once

#include "dialogs/YesNoDialog.h"

class CSureDlg : public YesNoDialog {
    Q_OBJECT
public:
    explicit CSureDlg(QWidget *parent = nullptr);
};
