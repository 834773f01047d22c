/*
 * Turns interpreter results into console text and feeds a script to the interpreter line by line,
 * handing over each output before the next line starts.
 */
#include "core/diag/ScriptRun.h"

#include "core/base/Clock.h"

QString commandLineOutput(const ScriptResult &result) {
    return result.code == ScriptCode::Done ? result.text : QStringLiteral("error");
}

QString scriptFileOutput(const ScriptResult &result) {
    return result.code == ScriptCode::BadCommand ? QStringLiteral("bad command\n") : result.text;
}

ScriptRunEnd runScript(ScriptInterpreter &interpreter, Clock &clock, const QList<QByteArray> &lines,
                       const std::function<void(const ScriptLineDone &)> &lineDone,
                       const std::function<bool()> &stopRequested) {
    const int count = int(lines.size());
    for (int i = 0; i < count; ++i) {
        // An empty stopRequested means the run cannot be stopped; lineDone has no such check, so
        // it must be callable.
        if (stopRequested && stopRequested())
            return ScriptRunEnd::Stopped;
        lineDone({i, count, scriptFileOutput(interpreter.run(lines[i]))});
        clock.yieldToUi();
    }
    return ScriptRunEnd::Finished;
}
