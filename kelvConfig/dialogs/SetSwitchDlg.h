// The "Setting Active Switch" dialog: asks into which discovered switch a
// configuration file is loaded. OK keeps the chosen switch as the load
// target; with no switch listed OK does nothing and the dialog stays open.
#pragma once

#include "core/base/MacAddress.h"

#include <QDialog>

#include <optional>

class QComboBox;

class CSetSwitchDlg : public QDialog {
    Q_OBJECT
public:
    // `preselected` is offered first when it is listed, else the first entry.
    explicit CSetSwitchDlg(QWidget *parent = nullptr, const std::optional<MacAddress> &preselected = std::nullopt);

    QComboBox *switches() const { return switches_; }

    void accept() override;
    // The switch chosen by OK.
    const std::optional<MacAddress> &loadTarget() const { return loadTarget_; }

private:
    QComboBox *switches_;
    std::optional<MacAddress> loadTarget_;
};

// Shows the dialog; the switch the user chose, nothing when cancelled.
std::optional<MacAddress> chooseLoadTarget(QWidget *parent,
                                           const std::optional<MacAddress> &preselected = std::nullopt);

// The switch a configuration file is named after ("0A_1B_2C_3D_4E_5F.kcf",
// in any folder, any case of extension); nothing for another name.
std::optional<MacAddress> macOfConfigFileName(const QString &path);
