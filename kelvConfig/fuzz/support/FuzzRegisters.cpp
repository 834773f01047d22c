#include "support/FuzzRegisters.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {
QString scratchDirectory;
void removeScratchDirectory() { QDir(scratchDirectory).removeRecursively(); }
} // namespace

QString fuzzScratchFile(const char *name) {
    if (scratchDirectory.isEmpty()) {
        QByteArray directory = QFile::encodeName(QDir::tempPath()) + "/kelvConfig-fuzz-XXXXXX";
        require(::mkdtemp(directory.data()) != nullptr, "make the scratch directory");
        scratchDirectory = QFile::decodeName(directory);
        std::atexit(removeScratchDirectory);
    }
    return scratchDirectory + QLatin1Char('/') + QLatin1String(name);
}

void writeFuzzScratchFile(const QString &path, QByteArrayView content) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    require(fd >= 0, "open the scratch file");
    require(::write(fd, content.data(), size_t(content.size())) == content.size(), "write the scratch file");
    ::close(fd);
}
