// The parts of kelvctl's manual page and README that are made from the
// command registry, and keeping the checked-in files in step with it
// (kelvctlDocs, and the test that runs it).
#pragma once

#include <QList>
#include <QString>

// The COMMANDS section's entries of the manual page (roff).
QString manualCommands();
// The README's table of commands (Markdown).
QString readmeCommands();

// A file with a part between two marker lines that the registry makes.
struct GeneratedPart {
    QString path;  // relative to the source tree
    QString begin; // the marker line before the part
    QString end;   // the marker line after it
    QString text;  // what belongs between them
};
QList<GeneratedPart> generatedParts();

// `content` with the part between the markers replaced; empty when a marker is missing.
QString withPart(const QString &content, const GeneratedPart &part);
