// Push buttons of the pages: never the default button (Enter in a page must
// not press "Update"), and the usual right-aligned "Refresh" / "Update" row.
#pragma once

#include <QString>

#include <functional>

class QHBoxLayout;
class QPushButton;
class QWidget;

QPushButton *pageButton(const QString &text, const QString &objectName, QWidget *parent);

// "Refresh" and "Update", named objectNamePrefix + "Refresh" / "Update".
QHBoxLayout *refreshUpdateRow(const QString &objectNamePrefix, QWidget *page, const std::function<void()> &refresh,
                              const std::function<void()> &update);
