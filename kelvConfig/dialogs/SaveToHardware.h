// Save to Hardware with its messages. The wait for the controller runs on a
// worker; the window stays painted and a progress dialog (object name
// "saveToHardwareProgress") offers Cancel, since a controller may never answer.
#pragma once

#include "core/program/SaveToHardwareSteps.h"

class QWidget;

SaveToHardwareResult runSaveToHardware(QWidget *parent);
