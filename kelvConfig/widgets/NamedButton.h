// Push buttons of the pages and dialogs: found by their object names, named
// for screen readers by their label, and never the default button (Enter in
// a field does not press them); and the rows they usually sit in.
#pragma once

#include <QString>

#include <functional>
#include <initializer_list>

class QHBoxLayout;
class QPushButton;
class QWidget;

// The accessible name is the label without its mnemonic ("&Add" -> "Add").
QPushButton *namedButton(const QString &text, const QString &objectName, QWidget *parent);

// The buttons side by side, pushed to the right.
QHBoxLayout *buttonRow(std::initializer_list<QPushButton *> buttons);

// "Refresh" and "Update", named objectNamePrefix + "Refresh" / "Update", in a buttonRow.
QHBoxLayout *refreshUpdateRow(const QString &objectNamePrefix, QWidget *page, const std::function<void()> &refresh,
                              const std::function<void()> &update);
