// Save to Hardware with its messages. The wait for the controller runs on a
// worker; the window stays painted and a progress dialog (object name
// "saveToHardwareProgress") offers Cancel, since a controller may never answer.
#pragma once

#include "core/program/SaveToHardwareSteps.h"
#include "core/switch/SwitchContext.h"

class QWidget;

// On the switch `sw`, waiting by its clock.
SaveToHardwareResult runSaveToHardware(const SwitchContext &sw, QWidget *parent);
