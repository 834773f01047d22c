#include "dialogs/SwitchDialog.h"

#include "widgets/RegisterErrorBox.h"
#include "widgets/WaitCursor.h"
#include "widgets/WriteReport.h"

SwitchDialog::SwitchDialog(std::optional<SwitchContext> sw, QWidget *parent)
    : QDialog(parent), switch_(std::move(sw)) {}

void SwitchDialog::acceptWith(const std::function<RegisterStatus(const SwitchContext &sw)> &apply) {
    if (!switch_ || !switch_->environment().switchesDiscovered()) // a pass may have found none since
        return;
    std::optional<RegisterStatus> applied;
    {
        WaitCursor wait;
        applied = apply(*switch_);
    }
    reportWrite(writeSubject(), switch_->mac(), bool(*applied));
    if (!*applied)
        return showRegisterError(applied->error(), registerMessages(), this);
    QDialog::accept();
}
