// "HNT": asked when the main window is closed by its close box. Yes saves
// (to the configuration file or to the switch's memory, by the choice) and
// closes; No closes; Cancel, Esc and the close box keep the program running.
#pragma once

#include <QDialog>

#include <functional>

class QRadioButton;

class CExitHntDlg : public QDialog {
    Q_OBJECT
public:
    enum Choice { SaveToFile = 0, SaveToHardware = 1 };
    struct SaveActions {
        std::function<void()> toFile;
        std::function<void()> toHardware;
    };

    explicit CExitHntDlg(SaveActions actions, QWidget *parent = nullptr);
    Choice choice() const;
    // exec() returns Accepted for "close" (Yes, No) and Rejected for "stay".

private:
    void onYes();

    SaveActions actions_;
    QRadioButton *toFile_;
    QRadioButton *toHardware_;
};
