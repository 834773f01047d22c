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

// What a confirmed write that the switch still does not show reports:
// "switch ...: register 0x0607 reads 0x2 after writing 0x12 (sent 3 times)".
QString unconfirmedWriteText(const SwitchTarget &target, int reg, std::uint32_t readBack, std::uint32_t value);

// {"mac": "02:00:00:00:10:01", "name": "core"}; the name is null when the
// settings file has none.
QJsonObject switchJson(const SwitchTarget &target);
