#include "pages/PropertyPage.h"

#include <QShowEvent>
#include <QTabBar>

PropertyPage::PropertyPage(const QString &caption, QWidget *parent) : QWidget(parent), caption_(caption) {}

bool PropertyPage::updateData(Direction) { return true; }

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

void PropertySheet::addPage(PropertyPage *page) { addTab(page, page->caption()); }

PropertyPage *PropertySheet::activePage() const { return qobject_cast<PropertyPage *>(currentWidget()); }

PropertyPage *PropertySheet::page(int index) const { return qobject_cast<PropertyPage *>(widget(index)); }
