// kelv_exporter: the switches of one Ethernet segment for Prometheus. See
// README.md ("Many segments") and man kelv_exporter.
#include "Exporter.h"

#include <QCoreApplication>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv) {
    // The library prints its diagnostics on standard output; the exporter's
    // messages and those go to standard error (the journal).
    const int resultFd = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    int code = 0;
    {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("kelv_exporter"));
        code = runExporter(QCoreApplication::arguments(), resultFd);
    }
    std::fflush(stdout);
    if (const int null = ::open("/dev/null", O_WRONLY); null >= 0)
        ::dup2(null, STDOUT_FILENO);
    return code;
}
