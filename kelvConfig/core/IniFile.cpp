/*
 * Treats an ini file as a list of lines. Each read parses the whole file anew, so nothing is
 * cached between calls. A write takes the shared mutex, parses the file, changes or inserts a
 * single entry and hands the full text to replaceFile(). Lines that are neither headers nor
 * entries, such as comments, are carried through with their text unchanged.
 */
#include "core/IniFile.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// One mutex for all IniFile objects, because several of them may name the same file.
std::mutex &writeMutex() {
    static std::mutex mutex;
    return mutex;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

QByteArrayView trimmed(QByteArrayView text) {
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

bool sameName(QByteArrayView a, const QByteArray &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// One file held as lines without their line ends.
struct IniText {
    std::vector<QByteArray> lines;
    bool crlf = false;

    static IniText parse(const QByteArray &content) {
        IniText text;
        qsizetype firstNewline = content.indexOf('\n');
        // The first line end decides for the whole file, so a file with mixed line ends is written
        // back with one kind. The test for > 0 also keeps at() from index -1 when the file starts
        // with a newline.
        text.crlf = firstNewline > 0 && content.at(firstNewline - 1) == '\r';
        QByteArray body = content;
        // With the byte order mark left in place the first line would not start with '[' and its
        // section would not be found. A later write leaves the mark out.
        if (body.startsWith("\xEF\xBB\xBF"))
            body.remove(0, 3);
        for (QByteArray &line : body.split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            text.lines.push_back(std::move(line));
        }
        // "a\nb\n" splits into "a", "b" and an empty piece. Without this step serialise(), which
        // ends every line, would add a blank line at each write.
        if (!text.lines.empty() && text.lines.back().isEmpty())
            text.lines.pop_back(); // the split after the final line end
        return text;
    }

    QByteArray serialise() const {
        const QByteArray eol = crlf ? "\r\n" : "\n";
        QByteArray out;
        for (const QByteArray &line : lines)
            out += line + eol;
        return out;
    }

    // The section name when the line starts a section.
    static std::optional<QByteArrayView> sectionOf(const QByteArray &line) {
        QByteArrayView t = trimmed(line);
        if (!t.startsWith('['))
            return std::nullopt;
        t = t.sliced(1);
        qsizetype close = t.indexOf(']');
        // A header without ']' is accepted, "[Auth" giving "Auth", and text after the bracket is
        // ignored.
        return trimmed(close >= 0 ? t.first(close) : t);
    }

    // Key and value when the line is a "key=value" line.
    static std::optional<std::pair<QByteArrayView, QByteArrayView>> entryOf(const QByteArray &line) {
        QByteArrayView t = trimmed(line);
        qsizetype eq = t.indexOf('=');
        // The first '=' separates, so "a=b=c" has key "a" and value "b=c". Only a leading ';'
        // marks a comment.
        if (eq < 0 || t.startsWith(';'))
            return std::nullopt;
        return std::make_pair(trimmed(t.first(eq)), trimmed(t.sliced(eq + 1)));
    }

    // [begin, end) of the lines after the header of the first matching section.
    std::optional<std::pair<size_t, size_t>> findSection(const QByteArray &name) const {
        // The search ends at the first section of that name; entries under a second header with
        // the same name are not seen.
        for (size_t i = 0; i < lines.size(); ++i) {
            auto section = sectionOf(lines[i]);
            if (!section || !sameName(*section, name))
                continue;
            size_t end = i + 1;
            while (end < lines.size() && !sectionOf(lines[end]))
                ++end;
            return std::make_pair(i + 1, end);
        }
        return std::nullopt;
    }

    std::optional<size_t> findKey(std::pair<size_t, size_t> range, const QByteArray &key) const {
        for (size_t i = range.first; i < range.second; ++i) {
            auto entry = entryOf(lines[i]);
            if (entry && sameName(entry->first, key))
                return i;
        }
        return std::nullopt;
    }
};

QByteArray readAll(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString decodeValue(QByteArrayView bytes) {
    // Stateless makes a sequence cut off at the end count as an error, so a lone byte 0xE9 falls
    // back to Latin-1 and reads as "é".
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString value = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : value; // files of the Windows era
}

QByteArray encodeName(const QString &text) { return text.trimmed().toUtf8(); }

QByteArray encodeValue(QString value) {
    // A line break inside a value would split the entry and could start a new section or key in
    // the file.
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value.trimmed().toUtf8();
}

// Writes content to a temporary file beside path and renames it over path.
bool replaceFile(const QString &path, const QByteArray &content, mode_t newFileMode) {
    const QByteArray target = QFile::encodeName(path);
    struct stat st {};
    // An existing file keeps its permissions; newFileMode counts only when there is no file to
    // ask.
    mode_t mode = ::stat(target.constData(), &st) == 0 ? (st.st_mode & 07777) : newFileMode;

    // The temporary file lies in the target's directory because rename() replaces a file
    // atomically only within one file system.
    QByteArray temp = target + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    // mkstemp() creates the file for its owner only, so the wanted mode has to be set explicitly.
    bool ok = ::fchmod(fd, mode) == 0;
    // write() may take only part of the data, so the loop goes on from done. An interrupted call
    // is repeated; any other result of 0 or less ends the loop as a failure.
    for (qsizetype done = 0; ok && done < content.size();) {
        ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? n : 0;
    }
    // The data is flushed before the rename, so that the target name does not come to stand for
    // content that has not reached the disk.
    ok = ok && ::fsync(fd) == 0;
    // close() is the left operand so that it runs even after an earlier failure; the other way
    // round the descriptor would leak.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    if (!ok)
        ::unlink(temp.constData());
    return ok;
}

mode_t sharedMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022 this gives 0644, the mode an ordinary newly created file would get.
    return 0666 & ~mask;
}

} // namespace

IniFile::IniFile(QString path, NewFileAccess access) : path_(std::move(path)), access_(access) {}

std::optional<QByteArray> IniFile::rawValue(const QString &section, const QString &key) const {
    IniText text = IniText::parse(readAll(path_));
    auto range = text.findSection(encodeName(section));
    if (!range)
        return std::nullopt;
    auto line = text.findKey(*range, encodeName(key));
    if (!line)
        return std::nullopt;
    // entryOf() cannot be empty here, as findKey() returns only lines it accepted. The value is
    // copied because the view points into the local text.
    return IniText::entryOf(text.lines[*line])->second.toByteArray();
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue,
                            int maxChars) const {
    auto value = rawValue(section, key);
    return value ? decodeValue(*value).left(maxChars) : defaultValue;
}

int IniFile::readInt(const QString &section, const QString &key, int defaultValue) const {
    auto value = rawValue(section, key);
    return value ? parseInt(*value) : defaultValue;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value) const {
    const QByteArray sectionName = encodeName(section);
    const QByteArray keyName = encodeName(key);
    // Taken before the read, not just before the write: two threads that parsed the same old
    // content would otherwise each write back a file without the other's change.
    std::lock_guard lock(writeMutex());
    IniText text = IniText::parse(readAll(path_));
    auto range = text.findSection(sectionName);
    if (!range) {
        text.lines.push_back('[' + sectionName + ']');
        text.lines.push_back(keyName + '=' + encodeValue(value));
    } else if (auto line = text.findKey(*range, keyName)) {
        // Keeps the spelling of the key found in the file, which may differ in case. The copy is
        // needed because the view points into the line being replaced.
        QByteArray existingKey = IniText::entryOf(text.lines[*line])->first.toByteArray();
        text.lines[*line] = existingKey + '=' + encodeValue(value);
    } else {
        size_t insertAt = range->second;
        // For "[A]", "x=1", a blank line and "[B]", the range of A ends at index 3; stepping back
        // over the blank puts the new key at index 2, right after "x=1".
        while (insertAt > range->first && trimmed(text.lines[insertAt - 1]).isEmpty())
            --insertAt; // keep the blank lines that part this section from the next
        text.lines.insert(text.lines.begin() + std::ptrdiff_t(insertAt), keyName + '=' + encodeValue(value));
    }
    return replaceFile(path_, text.serialise(), access_ == NewFileAccess::OwnerOnly ? 0600 : sharedMode());
}

bool IniFile::createIfMissing() const {
    // Under the lock the check and the creation are one step, so the empty file cannot replace one
    // that another thread has just written.
    std::lock_guard lock(writeMutex());
    if (exists())
        return true;
    return replaceFile(path_, {}, access_ == NewFileAccess::OwnerOnly ? 0600 : sharedMode());
}

bool IniFile::exists() const { return QFile::exists(path_); }

int IniFile::parseInt(QByteArrayView text) {
    text = trimmed(text);
    bool negative = false;
    uint32_t value = 0;
    // Checked before the sign, so a signed hexadecimal text takes the decimal branch: "-0x10"
    // stops at the 'x' and gives 0.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        for (char c : text.sliced(2)) {
            int digit = (c >= '0' && c <= '9') ? c - '0'
                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                 : -1;
            if (digit < 0)
                break;
            value = value * 16 + uint32_t(digit);
        }
    } else {
        if (!text.isEmpty() && (text[0] == '-' || text[0] == '+')) {
            negative = text[0] == '-';
            text = text.sliced(1);
        }
        for (char c : text) {
            if (c < '0' || c > '9')
                break;
            value = value * 10 + uint32_t(c - '0');
        }
    }
    // Unsigned arithmetic lets overflow wrap instead of being undefined: "-5" becomes 4294967291,
    // which converts to -5.
    return int32_t(negative ? 0u - value : value);
}
