// The one place where a result gets its look: text (tables padded, in
// colour on a terminal), one JSON document (sorted keys, lists always
// lists), or the Prometheus text exposition format. The run chooses the
// writer once from --format/--json; commands only build Results.
#pragma once

#include "Command.h"
#include "Result.h"

#include <QString>

struct CommandFailure;
class Output;

class Writer {
public:
    virtual ~Writer() = default;
    virtual void write(Output &output, const Result &result) const = 0;
    // What a failed run writes besides its message on standard error;
    // `command` is empty when the command line named none.
    virtual void writeFailure(Output &output, const CommandFailure &failure, const QString &command) const;
};

// The writer of a format.
const Writer &writerOf(Format format);

// The text of a result as the text writer shows it.
QString resultText(const Result &result, const Output &output);
