// Accessible names of inputs from the labels beside them, so that a screen
// reader announces "Selected Switch Mac" rather than "combo box".
#pragma once

#include <QString>

class QLabel;
class QWidget;

// "Selected Switch &Mac:" -> "Selected Switch Mac"
QString accessibleNameOfLabel(const QString &labelText);

// One choice of several for one setting: "TOS/Diff Serv. priority:" and
// "Enable" -> "TOS/Diff Serv. priority: Enable", so that a screen reader
// does not announce a row of bare "Enable"s.
QString choiceAccessibleName(const QString &settingLabel, const QString &choiceText);

// Names the input and makes the label its buddy (Alt+mnemonic focuses it).
void nameInputByLabel(QWidget *input, QLabel *label);

// Every input under root that has no accessible name and follows a label in
// its layout (or is a label's buddy) gets the label's text as its name.
void nameInputsByTheirLabels(QWidget *root);
