// kelvctlDocs: keeps the parts of the manual page and the README that come
// from kelvctl's command registry in step with it.
//   kelvctlDocs --check SOURCE_DIR    exit 1 naming each file that differs
//   kelvctlDocs --update SOURCE_DIR   rewrites those parts
#include "CommandDocs.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char **argv) {
    const QString mode = argc == 3 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode != QLatin1String("--check") && mode != QLatin1String("--update")) {
        std::fprintf(stderr, "usage: kelvctlDocs --check|--update SOURCE_DIR\n");
        return 2;
    }
    const QDir source(QString::fromLocal8Bit(argv[2]));
    int code = 0;
    for (const GeneratedPart &part : generatedParts()) {
        const QString path = source.filePath(part.path);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "kelvctlDocs: cannot read %s\n", qPrintable(path));
            return 2;
        }
        const QString content = QString::fromUtf8(file.readAll());
        const QString wanted = withPart(content, part);
        if (wanted.isEmpty()) {
            std::fprintf(stderr, "kelvctlDocs: %s lacks the lines\n  %s\n  %s\n", qPrintable(path),
                         qPrintable(part.begin), qPrintable(part.end));
            return 2;
        }
        if (wanted == content)
            continue;
        if (mode == QLatin1String("--check")) {
            std::fprintf(stderr,
                         "kelvctlDocs: the commands in %s differ from kelvctl's registry; "
                         "build/kelvctl/kelvctlDocs --update %s rewrites them\n",
                         qPrintable(path), qPrintable(source.path()));
            code = 1;
            continue;
        }
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(wanted.toUtf8()) < 0 || !out.commit()) {
            std::fprintf(stderr, "kelvctlDocs: cannot write %s\n", qPrintable(path));
            return 2;
        }
        std::printf("kelvctlDocs: updated %s\n", qPrintable(path));
    }
    return code;
}
