#include "core/diag/ScriptConsole.h"

bool ScriptConsoleState::tryUnlock(const QString &commandLine, const QString &unlockCode) {
    const bool matches = commandLine.left(MaxCommandLength) == unlockCode;
    if (matches)
        unlocked_ = true;
    return matches;
}

void ScriptConsoleState::reset() {
    unlocked_ = false;
    lastScriptFile_.clear();
}

ScriptConsoleState &scriptConsole() {
    static ScriptConsoleState state;
    return state;
}
