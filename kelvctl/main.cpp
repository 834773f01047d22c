// kelvctl: the switches from a shell and from scripts. See README.md
// ("kelvctl") and kelvctl --help.
#include "Kelvctl.h"
#include "Output.h"

#include <QCoreApplication>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv) {
    // Standard output carries the result alone. The library prints its
    // diagnostics there (why an adapter did not open, a failed read), so
    // while the run lasts they go to standard error with our messages, and
    // what its threads say when the process ends goes nowhere.
    const int resultFd = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);

    int code = 0;
    {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("kelvctl"));
        code = runKelvctl(QCoreApplication::arguments(), Output::console(resultFd));
    }
    std::fflush(stdout);
    if (const int null = ::open("/dev/null", O_WRONLY); null >= 0)
        ::dup2(null, STDOUT_FILENO);
    return code;
}
