// The GUI's one way of reporting a failed register operation: the page's
// table of texts picks the message, shown with an exclamation icon and OK.
// Under it the box tells which switch and register failed and what the
// user can do about it; this file is the one place that builds those lines.
#pragma once

#include "core/files/ConfigFileSection.h"
#include "core/switch/RegisterMessages.h"

class QWidget;

void showRegisterError(const RegisterError &error, const RegisterMessageTable &messages, QWidget *parent = nullptr);

// "Switch: SWITCH1 (0A:1B:2C:3D:4E:5F)", or the MAC alone for a switch
// without a name.
QString switchDetailsText(const MacAddress &mac);
// The switch, the register and the operation, and what to check.
QString registerErrorDetails(const RegisterError &error);

// Under the reset warning of a discovery pass: the switch and what to do.
QString resetWarningDetails(const MacAddress &mac);

// The report of a load's values that are not numbers: which file, and each
// section, key and text.
void showUnreadableValues(const QString &path, const QList<UnreadableValue> &values);

// Makes configuration-file sections report their failures with
// showRegisterError, and loads their unreadable values with
// showUnreadableValues.
void installSectionErrorReport();
