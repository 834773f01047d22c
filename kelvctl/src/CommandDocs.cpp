#include "CommandDocs.h"

#include "CommandLine.h"
#include "CommandRegistry.h"

#include <QList>

namespace {

QString roffEscaped(QString text) {
    return text.replace(QLatin1Char('\\'), QStringLiteral("\\e")).replace(QLatin1Char('-'), QStringLiteral("\\-"));
}

// The synopsis with the words and options in bold and the arguments in italics.
QString roffSynopsis(const Command &command) {
    QStringList parts;
    for (const QString &token : commandSynopsis(command).split(QLatin1Char(' '))) {
        const bool optional = token.startsWith(QLatin1Char('['));
        const QString bare = optional ? token.mid(1, token.size() - 2) : token;
        QString shown;
        if (bare == QLatin1String("|"))
            shown = bare;
        else if (bare.startsWith(QLatin1Char('-')) || command.words.contains(bare))
            shown = QStringLiteral("\\fB%1\\fR").arg(roffEscaped(bare));
        else
            shown = QStringLiteral("\\fI%1\\fR").arg(roffEscaped(bare));
        parts.append(optional ? QStringLiteral("[%1]").arg(shown) : shown);
    }
    return parts.join(QLatin1Char(' '));
}

// The summary as a sentence, and the details after it.
QString description(const Command &command) {
    QString text = command.summary;
    text[0] = text[0].toUpper();
    text += QLatin1Char('.');
    if (!command.details.isEmpty())
        text += QLatin1Char(' ') + command.details;
    return text;
}

const QString ManualBegin = QStringLiteral(".\\\" The commands are made from kelvctl's registry: kelvctlDocs --update");
const QString ManualEnd = QStringLiteral(".\\\" End of the commands made from the registry.");
const QString ReadmeBegin =
    QStringLiteral("<!-- The commands are made from kelvctl's registry: build/kelvctl/kelvctlDocs --update . -->");
const QString ReadmeEnd = QStringLiteral("<!-- End of the commands made from the registry. -->");

} // namespace

QString manualCommands() {
    QString text;
    for (const Command *command : commands())
        text += QStringLiteral(".TP\n%1\n%2\n").arg(roffSynopsis(*command), roffEscaped(description(*command)));
    return text;
}

QString readmeCommands() {
    QString text = QStringLiteral("| Command | What it does |\n|---|---|\n");
    for (const Command *command : commands())
        text +=
            QStringLiteral("| `kelvctl %1` | %2 |\n")
                .arg(commandSynopsis(*command).replace(QLatin1Char('|'), QStringLiteral("\\|")), description(*command));
    return text;
}

QList<GeneratedPart> generatedParts() {
    return {{QStringLiteral("packaging/kelvctl.1"), ManualBegin, ManualEnd, manualCommands()},
            {QStringLiteral("README.md"), ReadmeBegin, ReadmeEnd, readmeCommands()}};
}

QString withPart(const QString &content, const GeneratedPart &part) {
    const qsizetype begin = content.indexOf(part.begin + QLatin1Char('\n'));
    if (begin < 0)
        return {};
    const qsizetype start = begin + part.begin.size() + 1;
    const qsizetype end = content.indexOf(part.end + QLatin1Char('\n'), start);
    if (end < 0)
        return {};
    return content.left(start) + part.text + content.mid(end);
}
