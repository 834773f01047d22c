#include "pages/SwitchPage.h"

#include "core/switch/ActiveSwitch.h"
#include "core/program/ConfigFiles.h"
#include "core/base/ProgramState.h"
#include "core/switch/SwitchAccess.h"
#include "widgets/RegisterErrorBox.h"
#include "widgets/WaitCursor.h"

#include <QPointer>

SwitchPage::SwitchPage(const QString &caption, RefreshPolicy policy, QWidget *parent)
    : PropertyPage(caption, parent), policy_(policy) {}

SwitchPage::~SwitchPage() {
    if (!configSection_.isEmpty())
        configSections().setPageRefresh(configSection_, nullptr);
}

void SwitchPage::refresh() {
    if (!isInitialised() || DiscoveredSwitchCount.load() == 0)
        return;
    const auto registers = activeSwitchRegisters();
    std::optional<RegisterError> error;
    {
        WaitCursor wait;
        error = readSwitch(*registers);
    }
    shownSwitch_ = registers->mac();
    if (error)
        reportRegisterError(*error);
}

void SwitchPage::updateSwitch(const std::function<RegisterStatus(SwitchRegisters &registers)> &write) {
    if (DiscoveredSwitchCount.load() == 0)
        return;
    const auto registers = activeSwitchRegisters();
    const RegisterStatus written = [&] {
        WaitCursor wait;
        return write(*registers);
    }();
    if (!written) {
        reportRegisterError(written.error());
        return;
    }
    refresh();
}

const RegisterMessageTable &SwitchPage::registerMessages() const { return standardRegisterMessages(); }

void SwitchPage::reportRegisterError(const RegisterError &error) {
    showRegisterError(error, registerMessages(), this);
}

void SwitchPage::showsConfigSection(const QString &sectionName) {
    configSection_ = sectionName;
    configSections().setPageRefresh(sectionName, [page = QPointer<SwitchPage>(this)] {
        if (page)
            page->refresh();
    });
}

void SwitchPage::onSetActive() {
    if (policy_ == RefreshPolicy::EveryActivation || shownSwitch_ != activeSwitch().mac())
        refresh();
}
