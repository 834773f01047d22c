// libFuzzer target: any bytes as an initialisation file, then a read, a write
// and a read back through IniFile. Input: section NUL key NUL value NUL file;
// without three NULs the whole input is the file and [S] k=v is written.
//
// Checked: a read sees the file as it is now (it is rewritten in place twice
// each run, the second time with the same size, so a stale parse would show); a write succeeds exactly when its names
// can be written, and then the value reads back and every other key keeps
// its value; a refused write leaves the file as it was.
#include "core/files/IniFile.h"
#include "core/files/IniText.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString scratchDirectory;

void removeScratchDirectory() { QDir(scratchDirectory).removeRecursively(); }

const QString &scratchFile() {
    static const QString path = [] {
        QByteArray directory = QFile::encodeName(QDir::tempPath()) + "/kelvConfig-fuzz-ini-XXXXXX";
        if (!::mkdtemp(directory.data()))
            std::abort();
        scratchDirectory = QFile::decodeName(directory);
        std::atexit(removeScratchDirectory);
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {}); // refused names log
        return scratchDirectory + QStringLiteral("/kelv.ini");
    }();
    return path;
}

void require(bool condition, const char *what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// In place, as an editor might: same inode, maybe the same size and time.
void writeInPlace(const QString &path, QByteArrayView content) {
    int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    require(fd >= 0, "open the scratch file");
    require(::write(fd, content.data(), size_t(content.size())) == content.size(), "write the scratch file");
    ::close(fd);
}

QByteArray readBack(const QString &path) {
    QFile file(path);
    require(file.open(QIODevice::ReadOnly), "read the scratch file");
    return file.readAll();
}

// How IniFile shows stored bytes and stores names and values.
QString shown(QByteArrayView bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}
QByteArray storedName(const QString &name) { return name.trimmed().toUtf8(); }
QByteArray storedValue(QString value) {
    return value.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .trimmed()
        .toUtf8();
}

bool sameName(QByteArrayView a, QByteArrayView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    QByteArrayView input(data, qsizetype(size));
    QByteArrayView fields[3] = {"S", "k", "v"};
    QByteArrayView rest = input;
    bool framed = true;
    for (QByteArrayView &field : fields) {
        qsizetype nul = rest.indexOf('\0');
        if (nul < 0) {
            framed = false;
            break;
        }
        field = rest.first(nul);
        rest = rest.sliced(nul + 1);
    }
    if (!framed) {
        fields[0] = "S", fields[1] = "k", fields[2] = "v";
        rest = input;
    }
    const QString section = QString::fromUtf8(fields[0]), key = QString::fromUtf8(fields[1]),
                  value = QString::fromUtf8(fields[2]);
    const QByteArray sectionName = storedName(section), keyName = storedName(key);

    const QString &path = scratchFile();
    const IniFile ini(path);
    const QString absent = QStringLiteral("\x01 absent");
    auto readsAsItIs = [&](const IniText &text) {
        require(ini.readProblem().isEmpty(), "a small regular file reads");
        const auto stored = text.value(sectionName, keyName);
        require(ini.readString(section, key, absent, INT_MAX) == (stored ? shown(*stored) : absent),
                "a read sees the file as it is now");
        (void)ini.readInt(section, key, 0);
    };
    writeInPlace(path, rest);
    readsAsItIs(IniText(rest.toByteArray()));
    // The same size and, most likely, the same file times: only the bytes tell.
    QByteArray changed = rest.toByteArray();
    for (char &c : changed)
        if (c >= '0' && c <= '9')
            c = c == '9' ? '0' : char(c + 1);
    writeInPlace(path, changed);
    const IniText before(changed);
    readsAsItIs(before);

    const bool writable = IniText::isWritableSectionName(sectionName) && IniText::isWritableKeyName(keyName);
    require(ini.writeString(section, key, value) == writable, "a write succeeds when its names can be written");
    const IniText after(readBack(path));
    if (!writable) {
        require(after.content() == changed, "a refused write changes nothing");
        return 0;
    }
    require(ini.readString(section, key, absent, INT_MAX) == QString::fromUtf8(storedValue(value)),
            "the written value reads back");
    before.forEachEntry([&](QByteArrayView s, QByteArrayView k, QByteArrayView v) {
        if (sameName(s, sectionName) && sameName(k, keyName))
            return;
        auto now = after.value(s, k);
        require(now && *now == v, "every other key keeps its value");
    });
    require(ini.createIfMissing(), "an existing file is kept");
    return 0;
}
