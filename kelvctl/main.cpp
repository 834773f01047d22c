// kelvctl: the switches from a shell and from scripts. See README.md
// ("kelvctl") and kelvctl --help.
#include "CommandLine.h"
#include "Kelvctl.h"
#include "Output.h"

#include "core/switch/SwitchLibrary.h"

#include <QCoreApplication>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Standard output, where the library prints (printf), to standard error
// or nowhere.
void routeLibraryLines(bool toStandardError) {
    std::fflush(stdout);
    if (toStandardError) {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
    } else if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
}

} // namespace

int main(int argc, char **argv) {
    // Standard output carries the result alone, standard error kelvctl's
    // own messages. The library prints its diagnostics on standard output
    // (why an adapter did not open, a failed read) in its own words,
    // before kelvctl can say what they mean: they go nowhere, or with
    // --verbose to standard error.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const int resultFd = ::dup(STDOUT_FILENO);
    routeLibraryLines(asksForVerbose(arguments));

    int code = 0;
    {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("kelvctl"));
        code = runKelvctl(QCoreApplication::arguments(), Output::console(resultFd), switchLibrary());
    }
    // What the library's threads say when the process ends goes nowhere.
    routeLibraryLines(false);
    return code;
}
