// The GUI's one way of reporting a failed register operation: the page's
// table of texts picks the message, shown with an exclamation icon and OK.
#pragma once

#include "core/RegisterMessages.h"

class QWidget;

void showRegisterError(const RegisterError &error, const RegisterMessageTable &messages, QWidget *parent = nullptr);

// Makes configuration-file sections report their failures with showRegisterError.
void installSectionErrorReport();
