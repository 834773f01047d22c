#include "Kelvctl.h"

#include "CommandLine.h"
#include "CommandRegistry.h"
#include "ExitCode.h"
#include "Session.h"
#include "Writer.h"

int runKelvctl(const QStringList &arguments, Output &output, SwitchLibrary &library) {
    // Even bad usage is told in the format asked for.
    Format format = asksForJson(arguments) ? Format::Json : Format::Text;
    QString command;
    try {
        const auto parsed = parseCommandLine(arguments);
        if (const auto *help = std::get_if<HelpRequest>(&parsed)) {
            output.write(help->text);
            return ExitDone;
        }
        const Invocation &invocation = std::get<Invocation>(parsed);
        format = invocation.format;
        command = invocation.command;
        Session session(invocation, output, library);
        return commandNamed(command)->run(session);
    } catch (const CommandFailure &failure) {
        output.error(failure.message);
        writerOf(format).writeFailure(output, failure, command);
        return failure.code;
    }
}
