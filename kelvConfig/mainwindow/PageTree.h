// The pages of the main window: four outer tabs, each with its pages in
// order. A page that is built has a factory here; the others stand as
// placeholders showing their caption.
#pragma once

#include "pages/PropertyPage.h"

#include <QStringList>

#include <functional>
#include <vector>

struct PageSpec {
    enum Group { Status, Configuration, Security, Diagnostics };
    Group group;
    QString caption;
    std::function<PropertyPage *()> create; // null: a placeholder
    bool onlyWithEditMac = false;           // [APPLICATION] editMac
};

// "Status", "Configuration", "Security", "Diagnostics"
const QStringList &outerTabCaptions();
const std::vector<PageSpec> &pageTree();
// The page of a spec: its factory's page, or a placeholder with its caption.
PropertyPage *createPage(const PageSpec &spec);
