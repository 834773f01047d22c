// The "Setting Active Switch" dialog: asks into which discovered switch a
// configuration file is loaded. OK sets LoadTarget to the chosen switch;
// with no switch listed OK does nothing and the dialog stays open.
#pragma once

#include <QDialog>

class QComboBox;

class CSetSwitchDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSetSwitchDlg(QWidget *parent = nullptr);

    QComboBox *switches() const { return switches_; }

    void accept() override;

private:
    QComboBox *switches_;
};

// Shows the dialog; true when the user chose a switch (LoadTarget is set).
bool chooseLoadTarget(QWidget *parent);
