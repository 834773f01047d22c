#include "pages/PropertyPageWithPropertySheet.h"

#include <QVBoxLayout>

CPropertyPageWithPropertySheet::CPropertyPageWithPropertySheet(QWidget *parent)
    : PropertyPage(QStringLiteral("Sheet"), parent), sheet_(new PropertySheet(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sheet_);
    sheet_->setFocusPolicy(Qt::TabFocus);
}

void CPropertyPageWithPropertySheet::AddPage(PropertyPage *page) {
    sheet_->addPage(page);
    connect(page, &PropertyPage::unappliedChangesChanged, this,
            [this] { emit unappliedChangesChanged(hasUnappliedChanges()); });
}

bool CPropertyPageWithPropertySheet::hasUnappliedChanges() const {
    for (int i = 0; i < sheet_->pageCount(); ++i)
        if (sheet_->page(i) && sheet_->page(i)->hasUnappliedChanges())
            return true;
    return false;
}

bool CPropertyPageWithPropertySheet::UpdateNestedData(Direction direction) {
    if (!PropertyPage::updateData(direction))
        return false;
    PropertyPage *active = sheet_->activePage();
    return !active || active->updateData(direction);
}

bool CPropertyPageWithPropertySheet::updateData(Direction direction) { return UpdateNestedData(direction); }
