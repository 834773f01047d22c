// An outer tab of the main window: a page whose whole content is an inner
// sheet of pages. Showing it shows the inner sheet's current page again,
// which activates that page anew.
#pragma once

#include "pages/PropertyPage.h"

class CPropertyPageWithPropertySheet : public PropertyPage {
    Q_OBJECT
public:
    explicit CPropertyPageWithPropertySheet(QWidget *parent = nullptr);

    void AddPage(PropertyPage *page);
    PropertySheet *innerSheet() const { return sheet_; }

    // Own transfer, then the inner sheet's active page; false when either fails.
    bool UpdateNestedData(Direction direction);
    bool updateData(Direction direction) override;

    // Any inner page holds unapplied changes.
    bool hasUnappliedChanges() const override;

private:
    PropertySheet *sheet_;
};
