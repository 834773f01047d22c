#include "core/diag/ScriptFile.h"

#include "core/files/RegularFile.h"

namespace {
constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char EndOfFileMark = 0x1A;
} // namespace

QList<QByteArray> scriptLines(QByteArrayView content) {
    QList<QByteArray> lines;
    QByteArray line;
    for (char byte : content) {
        if (byte == LineFeed || byte == EndOfFileMark)
            continue;
        if (byte == CarriageReturn) {
            lines.append(line);
            line.clear();
            continue;
        }
        line.append(byte);
    }
    return lines;
}

std::optional<QList<QByteArray>> readScriptFile(const QString &path) {
    const RegularFile::Contents file = RegularFile::read(path);
    if (file.state != RegularFile::State::Regular)
        return std::nullopt;
    return scriptLines(file.bytes);
}
