// "Device Reset", asked before a switch with its own controller restarts:
// "Save to hardware before restart your switch?". Yes runs the save to the
// switch's memory while the dialog is still shown, then answers Yes (the
// restart follows whatever the save did: it tells its own outcome); No, Escape
// and the close box answer No, and nothing is saved or restarted.
#pragma once

#include "dialogs/YesNoDialog.h"

#include <functional>

class CRestartSWSure : public YesNoDialog {
    Q_OBJECT
public:
    // saveToHardware gets the dialog, which owns what the save shows.
    CRestartSWSure(std::function<void(QWidget *owner)> saveToHardware, QWidget *parent = nullptr);

protected:
    void onYes() override;

private:
    std::function<void(QWidget *owner)> saveToHardware_;
};
