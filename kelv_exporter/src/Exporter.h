// One run of the exporter: the options checked, the core started from the
// settings file, the adapter opened, then discovery, polling and the HTTP
// server until SIGTERM or SIGINT.
#pragma once

#include <QStringList>

// Exit codes: 0 stopped by a signal (or help printed), 2 bad usage or a bad
// file, 3 the adapter cannot be opened, 4 the address cannot be served.
int runExporter(const QStringList &arguments, int outputFd);
