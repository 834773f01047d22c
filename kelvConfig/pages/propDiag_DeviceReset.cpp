#include "pages/propDiag_DeviceReset.h"

#include "core/diag/DeviceRestart.h"
#include "dialogs/RestartSWSure.h"
#include "dialogs/SaveToHardware.h"
#include "dialogs/SureDlg.h"
#include "widgets/MessageBox.h"
#include "widgets/NamedButton.h"
#include "widgets/WaitCursor.h"

#include <QPushButton>
#include <QVBoxLayout>

CpropDiag_DeviceReset::CpropDiag_DeviceReset(QWidget *parent)
    : SwitchPage(QStringLiteral("Device Reset"), RefreshPolicy::WhenSwitchChanged, parent) {
    setObjectName(QStringLiteral("deviceResetPage"));
    QPushButton *restart = namedButton(QStringLiteral("Restart Switch"), QStringLiteral("restartSwitch"), this);
    connect(restart, &QPushButton::clicked, this, &CpropDiag_DeviceReset::restartSwitch);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(restart);
    row->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(2);
}

bool CpropDiag_DeviceReset::confirmRestart(const SwitchContext &sw, bool hasController) {
    if (hasController) {
        CRestartSWSure ask([&sw](QWidget *owner) { runSaveToHardware(sw, owner); }, this);
        return ask.exec() == QDialog::Accepted;
    }
    CSureDlg ask(this);
    return ask.exec() == QDialog::Accepted;
}

const RegisterMessageTable &CpropDiag_DeviceReset::registerMessages() const { return restartMessages(); }

void CpropDiag_DeviceReset::restartSwitch() {
    const std::optional<SwitchContext> sw = switchForOperation();
    if (!sw)
        return;
    std::optional<RegisterResult<RestartPlan>> plan;
    {
        WaitCursor wait;
        plan.emplace(planRestart(sw->registers()));
    }
    if (!*plan)
        return reportRegisterError(plan->error());
    if (!confirmRestart(*sw, (*plan)->hasController))
        return; // nothing written
    std::optional<RegisterStatus> restarted;
    {
        // The clock keeps the window painted and shows what it waits for.
        WaitCursor wait;
        restarted.emplace(::restartSwitch(sw->registers(), **plan, sw->clock()));
    }
    if (!*restarted)
        return reportRegisterError(restarted->error());
    showMessageBox(QStringLiteral("Restart OK!!"), QStringLiteral("Success"), QMessageBox::NoIcon, QMessageBox::Ok,
                   this);
}
