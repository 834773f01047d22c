// How a run of kelvctl ends, and the failure that ends it early.
#pragma once

#include "Inputs.h"

#include "core/switch/RegisterSeam.h"

#include <QString>

#include <optional>

enum ExitCode {
    ExitDone = 0,
    ExitSwitchFailed = 1, // a switch did not answer or a register failed
    ExitBadInput = 2,     // bad usage or bad input; nothing was sent
    ExitNoAdapter = 3,    // the adapter cannot be opened
};

// Thrown where a run cannot go on; the message is shown as it is. The
// switch and the register operation, when the failure has them, go into
// the JSON error document.
struct CommandFailure {
    ExitCode code;
    QString message;
    std::optional<SwitchTarget> target;
    std::optional<RegisterError> registerError;
};

[[noreturn]] inline void failWith(ExitCode code, const QString &message) {
    throw CommandFailure{code, message, {}, {}};
}
// A failure of one switch, with the register operation that failed when there is one.
[[noreturn]] inline void failOn(const SwitchTarget &target, ExitCode code, const QString &message,
                                const std::optional<RegisterError> &registerError = std::nullopt) {
    throw CommandFailure{code, message, target, registerError};
}
