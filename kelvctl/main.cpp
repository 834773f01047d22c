// kelvctl: the switches from a shell and from scripts. See README.md
// ("kelvctl") and kelvctl --help.
#include "Kelvctl.h"
#include "Output.h"

#include <QCoreApplication>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvctl"));
    return runKelvctl(QCoreApplication::arguments(), Output::console());
}
