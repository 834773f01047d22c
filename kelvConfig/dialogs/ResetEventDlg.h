// "Reset-Event control": what a discovery pass does with a switch that was
// reset. Stored in the settings file only; the running program keeps the
// mode it read at start-up.
#pragma once

#include <QDialog>

class QRadioButton;

class CResetEventDlg : public QDialog {
    Q_OBJECT
public:
    explicit CResetEventDlg(QWidget *parent = nullptr);
    void accept() override;
    int selectedMode() const; // 0 prompt, 1 ignore, 2 load automatically

private:
    QRadioButton *prompt_;
    QRadioButton *ignore_;
    QRadioButton *load_;
};
