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

#include <mutex>
#include <utility>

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
// The caller holds the file's FileWriteLock.
QString rewrite(const QString &path, const std::function<QByteArray(const IniText &)> &edit) {
    LoadedIniFile file = ParsedIniFiles::shared().load(path, false);
    if (file.state == State::Refused)
        return file.problem;
    const QByteArray content = edit(*file.text);
    // Already on the disk as it would be: a replace would only sync the same
    // bytes once more (two waits for the disk).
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

QByteArray encodeValue(QString value) {
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value.trimmed().toUtf8();
}

} // namespace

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

bool IniFile::writeString(const QString &section, const QString &key, const QString &value) const {
    return writeStrings({{section, key, value}});
}

IniFile IniFile::deferred(QString path) {
    IniFile file(std::move(path));
    file.pending_ = std::make_shared<QList<Entry>>();
    return file;
}

bool IniFile::commit() const { return reportedWrite(path_, commitPending()); }

QString IniFile::commitWithReason() const { return loggedFailure(path_, commitPending()); }

QString IniFile::commitPending() const {
    if (!pending_ || pending_->isEmpty())
        return {};
    return writeNow(std::exchange(*pending_, {}));
}

bool IniFile::writeStrings(const QList<Entry> &entries) const {
    if (pending_) {
        pending_->append(entries);
        return true;
    }
    return reportedWrite(path_, writeNow(entries));
}

QString IniFile::writeNow(const QList<Entry> &entries) const {
    struct Encoded {
        QByteArray section, key, value;
        operator IniText::Edit() const { return {section, key, value}; }
    };
    QList<Encoded> encoded;
    QString failure;
    for (const Entry &entry : entries) {
        Encoded e{encodeName(entry.section), encodeName(entry.key), encodeValue(entry.value)};
        if (!IniText::isWritableSectionName(e.section))
            failure = QStringLiteral("the section name \"%1\" cannot be written").arg(entry.section);
        else if (!IniText::isWritableKeyName(e.key))
            failure = QStringLiteral("the key name \"%1\" cannot be written").arg(entry.key);
        if (!failure.isEmpty())
            break;
        encoded.append(std::move(e));
    }
    if (failure.isEmpty() && !encoded.isEmpty()) {
        const std::vector<IniText::Edit> edits(encoded.cbegin(), encoded.cend());
        const FileWriteLock lock(path_);
        failure = rewrite(path_, [&](const IniText &text) { return text.withValues(edits); });
    }
    return failure;
}

bool IniFile::createIfMissing() const { return reportedWrite(path_, create()); }

QString IniFile::createIfMissingWithReason() const { return loggedFailure(path_, create()); }

QString IniFile::create() const {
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
