// Every command of kelvctl, in the order --help lists them.
#pragma once

#include "Command.h"

#include <QList>

const QList<const Command *> &commands();
// The command whose words begin `words`, or null.
const Command *findCommand(const QStringList &words);
// The command named so ("config save"), or null.
const Command *commandNamed(const QString &name);
// The commands whose first word is `group` ("config") and that have more words.
QList<const Command *> commandGroup(const QString &group);
