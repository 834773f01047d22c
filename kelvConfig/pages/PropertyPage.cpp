#include "pages/PropertyPage.h"

#include "core/switch/SwitchAccess.h"

#include <QShowEvent>
#include <QTabBar>

PropertyPage::PropertyPage(const QString &caption, QWidget *parent) : QWidget(parent), caption_(caption) {}

bool PropertyPage::updateData(Direction) { return true; }

SwitchEnvironment PropertyPage::environment() { return programEnvironment(); }

ActiveSwitchState PropertyPage::activeSwitchState() { return activeSwitch().state(); }

void PropertyPage::activateAgain() {
    if (initialised_)
        onSetActive();
}

void PropertyPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return; // the window was restored, the page did not change
    if (!initialised_) {
        initialised_ = true;
        onInitPage();
    }
    onSetActive();
}

PlaceholderPage::PlaceholderPage(const QString &caption, QWidget *parent) : PropertyPage(caption, parent) {}

PropertySheet::PropertySheet(QWidget *parent) : QTabWidget(parent) {
    tabBar()->setExpanding(false);
    setUsesScrollButtons(true); // one row of tabs, scrolled when too many
    setElideMode(Qt::ElideNone);
}

void PropertySheet::addPage(PropertyPage *page) {
    addTab(page, page->caption());
    connect(page, &PropertyPage::unappliedChangesChanged, this, [this, page](bool changed) { markTab(page, changed); });
    markTab(page, page->hasUnappliedChanges());
}

// The tab's title may have been set after the page was added (the outer
// tabs), so the mark goes onto whatever title it has.
void PropertySheet::markTab(PropertyPage *page, bool changed) {
    const int index = indexOf(page);
    if (index < 0)
        return;
    QString title = tabText(index);
    if (title.endsWith(UnappliedMark))
        title.chop(UnappliedMark.size());
    setTabText(index, changed ? title + UnappliedMark : title);
    setTabToolTip(index, changed ? QStringLiteral("Holds changes not written to the switch yet") : QString());
}

PropertyPage *PropertySheet::activePage() const { return qobject_cast<PropertyPage *>(currentWidget()); }

PropertyPage *PropertySheet::page(int index) const { return qobject_cast<PropertyPage *>(widget(index)); }
