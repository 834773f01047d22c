// A whole run of kelvctl: the command line in, the exit code out.
#pragma once

#include "Output.h"

#include <QStringList>

class SwitchLibrary;

// Parses the arguments (the program name first), runs the command on
// `library` and reports a failure; needs a QCoreApplication.
int runKelvctl(const QStringList &arguments, Output &output, SwitchLibrary &library);
