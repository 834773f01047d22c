#include "pages/SwitchPage.h"

#include "core/program/ConfigFiles.h"
#include "core/switch/SwitchAccess.h"
#include "widgets/RegisterErrorBox.h"
#include "widgets/WaitCursor.h"
#include "widgets/WriteReport.h"

#include <QFont>
#include <QPointer>

SwitchPage::SwitchPage(const QString &caption, RefreshPolicy policy, QWidget *parent)
    : PropertyPage(caption, parent), policy_(policy), worker_(std::make_unique<WorkerTask>()) {}

SwitchPage::~SwitchPage() {
    *open_ = false;
    worker_.reset(); // stops the run and waits for it
    if (!configSection_.isEmpty())
        configSections().setPageRefresh(configSection_, nullptr);
}

void SwitchPage::refresh() {
    if (!isInitialised())
        return;
    std::optional<SwitchContext> sw = switchForOperation();
    if (!sw)
        return;
    const MacAddress mac = sw->mac();
    if (workerRefresh_) {
        if (workerRefresh_(std::move(*sw)))
            shownSwitch_ = mac;
        return;
    }
    std::optional<RegisterStatus> read;
    underWaitCursor([&] { read.emplace(readSwitch(*sw)); });
    shownSwitch_ = mac;
    takeSettings(); // what was read, even in part, is what the page compares with
    if (!*read)
        reportRegisterError(read->error());
}

std::optional<SwitchContext> SwitchPage::switchForOperation() { return activeSwitchForOperation(environment()); }

SwitchContext SwitchPage::switchAsItIs() { return activeSwitchContext(environment()); }

RegisterStatus SwitchPage::readSwitch(const SwitchContext &) { return registerDone(); }

bool SwitchPage::startWork(WorkerTask::Work work) { return worker_->start(std::move(work)); }

void SwitchPage::underWaitCursor(const std::function<void()> &fn) {
    WaitCursor wait;
    fn();
}

const RegisterMessageTable &SwitchPage::registerMessages() const { return standardRegisterMessages(); }

void SwitchPage::reportRegisterError(const RegisterError &error) { showRegisterError(error, registerMessages(), this); }

void SwitchPage::showsConfigSection(const QString &sectionName) {
    configSection_ = sectionName;
    configSections().setPageRefresh(sectionName, [page = QPointer<SwitchPage>(this)] {
        if (page)
            page->refresh();
    });
}

void SwitchPage::onSetActive() {
    if (policy_ == RefreshPolicy::EveryActivation || shownSwitch_ != activeSwitchMac())
        refresh();
}

void SwitchPage::tracksSettings(QAbstractButton *update) {
    updateButton_ = update;
    takeSettings();
}

QString SwitchPage::writeSubject() const { return writeSubjectOfCaption(caption()); }

void SwitchPage::reportWritten(const MacAddress &mac, bool ok) { reportWrite(writeSubject(), mac, ok); }

void SwitchPage::takeSettings() {
    if (!updateButton_)
        return;
    settings_.take(this, [this] { settingsChanged(); });
    settingsChanged();
}

void SwitchPage::settingsChanged() {
    const bool unapplied = updateButton_ && settings_.differs();
    if (unapplied == unapplied_)
        return;
    unapplied_ = unapplied;
    QFont font = updateButton_->font();
    font.setBold(unapplied);
    updateButton_->setFont(font);
    updateButton_->setAccessibleDescription(unapplied ? QStringLiteral("Changes not written yet") : QString());
    emit unappliedChangesChanged(unapplied);
}

bool SwitchPage::applyChanges() {
    if (unapplied_ && updateButton_)
        updateButton_->click();
    return !unapplied_;
}

void SwitchPage::discardChanges() {
    settings_.restore();
    settingsChanged();
}
