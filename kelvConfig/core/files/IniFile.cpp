#include "core/files/IniFile.h"

#include "core/base/NumberText.h"
#include "core/files/FileWriteLock.h"
#include "core/files/IniText.h"
#include "core/files/ParsedIniFiles.h"
#include "core/files/RegularFile.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>
#include <QtDebug>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using RegularFile::State;

struct WriteFailureReport {
    std::mutex mutex;
    IniWriteFailureReporter reporter;
    bool reported = false;
};

WriteFailureReport &writeFailureReport() {
    static WriteFailureReport report;
    return report;
}

// Returns the failure, logged when there is one.
QString loggedFailure(const QString &path, const QString &failure) {
    if (!failure.isEmpty())
        qWarning().noquote() << path << "is not saved:" << failure;
    return failure;
}

// Returns whether the write succeeded: failure is empty.
bool reportedWrite(const QString &path, const QString &failure) {
    if (loggedFailure(path, failure).isEmpty())
        return true;
    IniWriteFailureReporter reporter;
    {
        WriteFailureReport &report = writeFailureReport();
        std::lock_guard lock(report.mutex);
        if (!report.reported && report.reporter) {
            report.reported = true;
            reporter = report.reporter;
        }
    }
    if (reporter)
        reporter(path, failure); // outside the lock: it may show a window and write again
    return false;
}

// Replaces the file with edit(its text); the reason of a failure, or empty.
// keeps, when given, tells without building it that edit would give the
// text back as it is. The caller holds the file's FileWriteLock.
QString rewrite(const QString &path, const std::function<QByteArray(const IniText &)> &edit,
                const std::function<bool(const IniText &)> &keeps = {}) {
    LoadedIniFile file = ParsedIniFiles::shared().load(path, false);
    if (file.state == State::Refused)
        return file.problem;
    // Already on the disk as it would be: a replace would only sync the same
    // bytes once more (two waits for the disk).
    if (file.synced && keeps && keeps(*file.text))
        return {};
    const QByteArray content = edit(*file.text);
    if (file.synced && content == file.text->content())
        return {};
    if (content.size() > RegularFile::MaxSize)
        return QStringLiteral("the file would grow beyond %1 MiB").arg(RegularFile::MaxSize / (1024 * 1024));
    RegularFile::Replaced replaced =
        RegularFile::replace(path, content, file.state == State::Regular ? &file.ownership : nullptr);
    if (!replaced.ok)
        return replaced.problem;
    ParsedIniFiles::shared().rememberReplaced(path, replaced.identity, std::make_shared<const IniText>(content));
    return {};
}

QString decodeValue(QByteArrayView bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString value = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : value; // files of the Windows era
}

QByteArray encodeName(const QString &text) { return text.trimmed().toUtf8(); }

} // namespace

// Names and values as a write puts them into the file, all in one buffer:
// a whole configuration save (about 150 keys, nearly all of them ASCII)
// costs a few allocations instead of three for every key, and a deferred
// write keeps its keys so from the start.
class IniFile::EncodedEntries {
public:
    void reserve(qsizetype entries, qsizetype bytes) {
        ends_.reserve(size_t(entries));
        bytes_.reserve(bytes);
    }
    void encode(const QList<Entry> &entries) {
        for (const Entry &entry : entries)
            encode(entry.section, entry.key, entry.value);
    }
    void encode(const QString &section, const QString &key, const QString &value) {
        if (!refusal_.isEmpty())
            return;                                 // the whole write fails
        if (ends_.empty() || section != section_) { // a save writes its sections key after key
            section_ = section;
            sectionBegin_ = bytes_.size();
            sectionEnd_ = append(section.trimmed());
            if (!IniText::isWritableSectionName(slice(sectionBegin_, sectionEnd_))) {
                refusal_ = QStringLiteral("the section name \"%1\" cannot be written").arg(section);
                return;
            }
        }
        const qsizetype keyBegin = bytes_.size();
        const qsizetype keyEnd = append(QStringView(key).trimmed());
        if (!IniText::isWritableKeyName(slice(keyBegin, keyEnd))) {
            refusal_ = QStringLiteral("the key name \"%1\" cannot be written").arg(key);
            return;
        }
        ends_.push_back({sectionBegin_, sectionEnd_, keyBegin, keyEnd, append(valueText(value))});
    }
    // Why the write cannot be made (a name that would not read back), or empty.
    const QString &refusal() const { return refusal_; }
    bool isEmpty() const { return ends_.empty() && refusal_.isEmpty(); }
    std::vector<IniText::Edit> edits() const {
        std::vector<IniText::Edit> edits;
        edits.reserve(ends_.size());
        for (const Ends &e : ends_)
            edits.push_back(
                {slice(e.sectionBegin, e.sectionEnd), slice(e.keyBegin, e.keyEnd), slice(e.keyEnd, e.valueEnd)});
        return edits;
    }

private:
    struct Ends {
        qsizetype sectionBegin, sectionEnd, keyBegin, keyEnd, valueEnd;
    };

    QByteArrayView slice(qsizetype begin, qsizetype end) const {
        return QByteArrayView(bytes_).sliced(begin, end - begin);
    }
    // Line breaks would end the value's line.
    static QString valueText(const QString &value) {
        QString text = value.trimmed();
        if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')))
            text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return text;
    }
    // UTF-8; ASCII copied byte for byte. Returns the end of the text.
    qsizetype append(QStringView text) {
        if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
            const qsizetype begin = bytes_.size();
            bytes_.resize(begin + text.size());
            std::transform(text.begin(), text.end(), bytes_.begin() + begin, [](QChar c) { return char(c.unicode()); });
        } else {
            bytes_.append(text.toUtf8());
        }
        return bytes_.size();
    }

    QByteArray bytes_;
    std::vector<Ends> ends_;
    QString refusal_;
    // The section of the last key, which the next key shares unless its own is another.
    QString section_;
    qsizetype sectionBegin_ = 0, sectionEnd_ = 0;
};

IniFile::IniFile(QString path) : path_(std::move(path)) {}

std::optional<QByteArrayView> IniFile::Snapshot::rawValue(const QString &section, const QString &key) const {
    return text_->value(encodeName(section), encodeName(key));
}

QString IniFile::Snapshot::readString(const QString &section, const QString &key, const QString &defaultValue,
                                      int maxChars) const {
    auto value = rawValue(section, key);
    return value ? decodeValue(*value).left(maxChars) : defaultValue;
}

int IniFile::Snapshot::readInt(const QString &section, const QString &key, int defaultValue) const {
    auto value = rawValue(section, key);
    return value ? IniFile::parseInt(*value) : defaultValue;
}

void IniFile::Snapshot::forEachKey(const QString &section, const std::function<void(const QString &key)> &visit) const {
    text_->forEachKey(encodeName(section), [&](QByteArrayView key, QByteArrayView) { visit(decodeValue(key)); });
}

IniFile::Snapshot IniFile::snapshot() const { return Snapshot(ParsedIniFiles::shared().load(path_, true).text); }

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue,
                            int maxChars) const {
    return snapshot().readString(section, key, defaultValue, maxChars);
}

int IniFile::readInt(const QString &section, const QString &key, int defaultValue) const {
    return snapshot().readInt(section, key, defaultValue);
}

std::optional<QString> IniFile::readValue(const QString &section, const QString &key) const {
    const Snapshot file = snapshot();
    const std::optional<QByteArrayView> value = file.rawValue(section, key);
    if (!value)
        return std::nullopt;
    return decodeValue(*value);
}

IniFile IniFile::deferred(QString path) {
    IniFile file(std::move(path));
    file.pending_ = std::make_shared<EncodedEntries>();
    file.pending_->reserve(256, 4096); // a whole configuration save
    return file;
}

bool IniFile::commit() const { return reportedWrite(path_, commitPending()); }

QString IniFile::commitWithReason() const { return loggedFailure(path_, commitPending()); }

QString IniFile::commitPending() const {
    if (!pending_ || pending_->isEmpty())
        return {};
    return writeNow(std::exchange(*pending_, {}));
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value) const {
    if (pending_) {
        pending_->encode(section, key, value);
        return true;
    }
    return writeStrings({{section, key, value}});
}

bool IniFile::writeStrings(const QList<Entry> &entries) const {
    if (pending_) {
        pending_->encode(entries);
        return true;
    }
    return reportedWrite(path_, writeNow(entries));
}

QString IniFile::writeNow(const QList<Entry> &entries) const {
    EncodedEntries encoded;
    encoded.encode(entries);
    return writeNow(encoded);
}

QString IniFile::writeNow(const EncodedEntries &entries) const {
    if (!entries.refusal().isEmpty())
        return entries.refusal();
    const std::vector<IniText::Edit> edits = entries.edits();
    if (edits.empty())
        return {};
    const FileWriteLock lock(path_);
    return rewrite(
        path_, [&](const IniText &text) { return text.withValues(edits); },
        [&](const IniText &text) { return text.holdsValues(edits); });
}

bool IniFile::createIfMissing() const { return reportedWrite(path_, create()); }

QString IniFile::createIfMissingWithReason() const { return loggedFailure(path_, create()); }

QString IniFile::create() const {
    // A file that is there stays there (a write replaces it by a rename):
    // only a missing one needs the lock against a write creating it at once.
    if (RegularFile::Status status = RegularFile::probe(path_); status.state != State::Missing)
        return status.problem;
    const FileWriteLock lock(path_);
    RegularFile::Status status = RegularFile::probe(path_);
    if (status.state == State::Refused)
        return status.problem;
    if (status.state == State::Missing)
        return rewrite(path_, [](const IniText &) { return QByteArray(); });
    return {};
}

bool IniFile::exists() const { return QFile::exists(path_); }

QString IniFile::readProblem() const {
    LoadedIniFile file = ParsedIniFiles::shared().load(path_, true);
    return file.state == State::Missing ? QStringLiteral("does not exist") : file.problem;
}

void setIniWriteFailureReporter(IniWriteFailureReporter reporter) {
    WriteFailureReport &report = writeFailureReport();
    std::lock_guard lock(report.mutex);
    report.reporter = std::move(reporter);
    report.reported = false;
}

int IniFile::parseInt(QByteArrayView text) { return leadingInt32(IniText::trimmed(text)); }

std::optional<qint64> IniFile::parseWholeNumber(QStringView text) { return wholeNumber(text); }
