#include "core/files/IniFile.h"

#include "core/files/FileWriteLock.h"
#include "core/files/IniText.h"
#include "core/files/RegularFile.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>
#include <QtDebug>

#include <cstdint>
#include <limits>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using RegularFile::State;

qint64 nanoseconds(const timespec &t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// True when a later change of the file must show in its identity: its last
// change lies further back than the granularity of file times. Times in
// whole seconds come from file systems that keep seconds (or two).
bool settledBefore(const RegularFile::Identity &identity, qint64 readStart) {
    const qint64 last = std::max(nanoseconds(identity.modified), nanoseconds(identity.changed));
    const bool wholeSeconds = identity.modified.tv_nsec == 0 && identity.changed.tv_nsec == 0;
    const qint64 granularity = wholeSeconds ? 3'000'000'000 : 100'000'000;
    return last + granularity < readStart;
}

qint64 now() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

const std::shared_ptr<const IniText> &emptyText() {
    static const auto empty = std::make_shared<const IniText>();
    return empty;
}

struct LoadedFile {
    State state = State::Missing;
    std::shared_ptr<const IniText> text = emptyText(); // empty unless Regular
    RegularFile::Ownership ownership;
    QString problem;
};

// The parsed text of the files read lately, so that a lookup parses a file
// only when it changed. A file whose last change is too recent for its
// identity to show the next one is read again and compared byte for byte
// (still without parsing it again when it is the same).
class ParsedFiles {
public:
    // trustIdentity: an unchanged identity is taken as unchanged content
    // (reads); otherwise the file is read in any case (writes).
    LoadedFile load(const QString &path, bool trustIdentity) {
        const qint64 started = now();
        if (trustIdentity) {
            RegularFile::Status status = RegularFile::probe(path);
            if (status.state != State::Regular)
                return notLoaded(path, status);
            std::lock_guard lock(mutex_);
            Entry *entry = find(path);
            if (entry && entry->text && entry->settled && entry->identity == status.identity)
                return {State::Regular, entry->text, status.ownership, {}};
        }
        RegularFile::Contents contents = RegularFile::read(path);
        if (contents.state != State::Regular)
            return notLoaded(path, contents);
        std::shared_ptr<const IniText> known;
        {
            std::lock_guard lock(mutex_);
            if (Entry *entry = find(path))
                known = entry->text;
        }
        auto text =
            known && known->content() == contents.bytes ? known : std::make_shared<const IniText>(contents.bytes);
        remember(path, contents.identity, text, settledBefore(contents.identity, started));
        return {State::Regular, std::move(text), contents.ownership, {}};
    }

    void remember(const QString &path, const RegularFile::Identity &identity, std::shared_ptr<const IniText> text,
                  bool settled) {
        std::lock_guard lock(mutex_);
        Entry &entry = entryFor(path);
        entry.identity = identity;
        entry.text = std::move(text);
        entry.settled = settled;
        entry.loggedProblem.clear();
    }

private:
    struct Entry {
        QString path;
        RegularFile::Identity identity;
        std::shared_ptr<const IniText> text;
        bool settled = false;
        QString loggedProblem; // logged once until the file reads again
        uint64_t lastUse = 0;
    };
    static constexpr size_t MaxEntries = 8;

    LoadedFile notLoaded(const QString &path, const RegularFile::Status &status) {
        if (status.state == State::Refused) {
            std::lock_guard lock(mutex_);
            Entry &entry = entryFor(path);
            if (entry.loggedProblem != status.problem) {
                entry.loggedProblem = status.problem;
                qWarning().noquote() << path << "is read as empty:" << status.problem;
            }
        }
        return {status.state, emptyText(), {}, status.problem};
    }

    Entry *find(const QString &path) {
        for (Entry &entry : entries_)
            if (entry.path == path) {
                entry.lastUse = ++uses_;
                return &entry;
            }
        return nullptr;
    }

    Entry &entryFor(const QString &path) {
        if (Entry *entry = find(path))
            return *entry;
        if (entries_.size() == MaxEntries) {
            auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                           [](const Entry &a, const Entry &b) { return a.lastUse < b.lastUse; });
            entries_.erase(oldest);
        }
        entries_.push_back({});
        entries_.back().path = path;
        entries_.back().lastUse = ++uses_;
        return entries_.back();
    }

    std::mutex mutex_;
    std::vector<Entry> entries_;
    uint64_t uses_ = 0;
};

ParsedFiles &parsedFiles() {
    static ParsedFiles files;
    return files;
}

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
    LoadedFile file = parsedFiles().load(path, false);
    if (file.state == State::Refused)
        return file.problem;
    const QByteArray content = edit(*file.text);
    if (content.size() > RegularFile::MaxSize)
        return QStringLiteral("the file would grow beyond %1 MiB").arg(RegularFile::MaxSize / (1024 * 1024));
    RegularFile::Replaced replaced =
        RegularFile::replace(path, content, file.state == State::Regular ? &file.ownership : nullptr);
    if (!replaced.ok)
        return replaced.problem;
    parsedFiles().remember(path, replaced.identity, std::make_shared<const IniText>(content), false);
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

IniFile::Snapshot IniFile::snapshot() const { return Snapshot(parsedFiles().load(path_, true).text); }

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
    LoadedFile file = parsedFiles().load(path_, true);
    return file.state == State::Missing ? QStringLiteral("does not exist") : file.problem;
}

void setIniWriteFailureReporter(IniWriteFailureReporter reporter) {
    WriteFailureReport &report = writeFailureReport();
    std::lock_guard lock(report.mutex);
    report.reporter = std::move(reporter);
    report.reported = false;
}

int IniFile::parseInt(QByteArrayView text) {
    text = IniText::trimmed(text);
    bool negative = false;
    uint32_t value = 0;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        for (char c : text.sliced(2)) {
            int digit = (c >= '0' && c <= '9')   ? c - '0'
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
    return int32_t(negative ? 0u - value : value);
}

std::optional<qint64> IniFile::parseWholeNumber(QStringView text) {
    text = text.trimmed();
    int base = 10;
    bool negative = false;
    const bool hexPrefix =
        text.size() > 2 && text[0] == QLatin1Char('0') && (text[1] == QLatin1Char('x') || text[1] == QLatin1Char('X'));
    if (hexPrefix) {
        base = 16;
        text = text.sliced(2);
    } else if (!text.isEmpty() && (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+'))) {
        negative = text[0] == QLatin1Char('-');
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const int digit = (u >= '0' && u <= '9')                 ? u - '0'
                          : (base == 16 && u >= 'a' && u <= 'f') ? u - 'a' + 10
                          : (base == 16 && u >= 'A' && u <= 'F') ? u - 'A' + 10
                                                                 : -1;
        if (digit < 0)
            return std::nullopt;
        constexpr quint64 Max = quint64(std::numeric_limits<qint64>::max());
        if (value > (Max - quint64(digit)) / quint64(base))
            return std::nullopt;
        value = value * quint64(base) + quint64(digit);
    }
    return negative ? -qint64(value) : qint64(value);
}
