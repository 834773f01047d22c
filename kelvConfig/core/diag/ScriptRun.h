// Running commands of the script console and what its output list shows
// for each.
#pragma once

#include "core/diag/ScriptInterpreter.h"

#include <QByteArray>
#include <QList>

#include <functional>

// A command typed on the command line: "error" for any result code but 0,
// the result text otherwise.
QString commandLineOutput(const ScriptResult &result);
// A line of a script file: "bad command\n" for a bad command, the result
// text otherwise (so failed accesses show their error texts).
QString scriptFileOutput(const ScriptResult &result);

// One line of a script done: its index in the script and its output line.
struct ScriptLineDone {
    int index = 0;
    int lineCount = 0;
    QString output;
};

enum class ScriptRunEnd { Finished, Stopped };

// Runs the lines in order. After each line `lineDone` gets its output (the
// run's only hand-over to whoever shows it) and the clock lets the UI
// handle its pending events. A stop is looked at between lines only, so the
// current line always completes (a PHY write is never left half done).
ScriptRunEnd runScript(ScriptInterpreter &interpreter, Clock &clock, const QList<QByteArray> &lines,
                       const std::function<void(const ScriptLineDone &)> &lineDone,
                       const std::function<bool()> &stopRequested);
