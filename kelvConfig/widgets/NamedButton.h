// A page's push buttons: found by their object names, never the default
// button (Enter in a field of the page does not press them), in a row
// at the right.
#pragma once

#include <QString>

#include <initializer_list>

class QHBoxLayout;
class QPushButton;
class QWidget;

QPushButton *namedButton(const QString &text, const QString &objectName, QWidget *parent);

// The buttons side by side, pushed to the right.
QHBoxLayout *buttonRow(std::initializer_list<QPushButton *> buttons);
