// The sub-commands of kelvctl. Each checks what the command line names,
// opens the adapter only then, does its work through the program's core
// and writes its result; each returns its exit code or throws a
// CommandFailure.
#pragma once

#include "Inputs.h"

#include <QJsonObject>

class Session;

int runInterfaces(Session &session);
int runDiscover(Session &session);
int runGet(Session &session);
int runSet(Session &session);
int runPorts(Session &session);
int runCounters(Session &session);
int runConfigSave(Session &session);
int runConfigLoad(Session &session);
int runConfigDiff(Session &session);
int runVlan(Session &session);

// {"mac": "02:00:00:00:10:01", "name": "core"}; the name is null when the
// settings file has none.
QJsonObject switchJson(const SwitchTarget &target);
