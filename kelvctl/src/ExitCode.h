// How a run of kelvctl ends, and the failure that ends it early.
#pragma once

#include <QString>

enum ExitCode {
    ExitDone = 0,
    ExitSwitchFailed = 1, // a switch did not answer or a register failed
    ExitBadInput = 2,     // bad usage or bad input; nothing was sent
    ExitNoAdapter = 3,    // the adapter cannot be opened
};

// Thrown where a run cannot go on; the message is shown as it is.
struct CommandFailure {
    ExitCode code;
    QString message;
};

[[noreturn]] inline void failWith(ExitCode code, const QString &message) { throw CommandFailure{code, message}; }
