/*
 * Loading a file first compares its identity with a remembered one and, where that can't settle
 * the matter, reads the bytes and compares them with the remembered text, parsing only when they
 * differ. Results are kept in a small table that drops the entry unused for longest. One mutex
 * guards the table and is not held while files are probed, read or parsed. Texts are handed out as
 * shared pointers, so they outlive their entry.
 */
#include "core/files/ParsedIniFiles.h"

#include <QtDebug>

#include <algorithm>
#include <ctime>

namespace {

using RegularFile::State;

qint64 nanoseconds(const timespec &t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// True when a later change of the file must show in its identity: its last
// change lies further back than the granularity of file times. Times in
// whole seconds come from file systems that keep seconds (or two).
bool settledBefore(const RegularFile::Identity &identity, qint64 readStart) {
    // The later of both times counts, as either may show the last change.
    const qint64 last = std::max(nanoseconds(identity.modified), nanoseconds(identity.changed));
    const bool wholeSeconds = identity.modified.tv_nsec == 0 && identity.changed.tv_nsec == 0;
    // With fine times, a file changed at 10.00 s and read from 10.05 s is not settled, as 10.10 is
    // not before 10.05; read from 10.20 s it is.
    const qint64 granularity = wholeSeconds ? 3'000'000'000 : 100'000'000;
    return last + granularity < readStart;
}

qint64 now() {
    // The wall clock, because the result is compared with file times.
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

const std::shared_ptr<const IniText> &emptyText() {
    static const auto empty = std::make_shared<const IniText>();
    return empty;
}

} // namespace

ParsedIniFiles &ParsedIniFiles::shared() {
    static ParsedIniFiles files;
    return files;
}

LoadedIniFile ParsedIniFiles::load(const QString &path, bool trustIdentity) {
    // Taken before the file is touched: a change made during the read then has a time too close to
    // this one, and the entry is not marked settled.
    const qint64 started = now();
    if (trustIdentity) {
        RegularFile::Status status = RegularFile::probe(path);
        if (status.state != State::Regular)
            return notLoaded(path, status);
        std::lock_guard lock(mutex_);
        // The pointer is good only under the lock, since another thread may add or erase entries
        // and so move them. The text is null in an entry that was made for a file that could not
        // be read.
        Entry *entry = find(path);
        if (entry && entry->text && entry->settled && entry->identity == status.identity)
            return {State::Regular, entry->text, status.ownership, {}, entry->synced};
    }
    RegularFile::Contents contents = RegularFile::read(path);
    if (contents.state != State::Regular)
        return notLoaded(path, contents);
    std::shared_ptr<const IniText> known;
    bool knownSynced = false;
    {
        std::lock_guard lock(mutex_);
        if (Entry *entry = find(path)) {
            // Sharing the text under the lock lets the byte comparison below run without it.
            known = entry->text;
            knownSynced = entry->synced && entry->identity == contents.identity;
        }
    }
    const bool same = known && known->content() == contents.bytes;
    auto text = same ? known : std::make_shared<const IniText>(contents.bytes);
    // Equal bytes alone are not enough: another file of the same text may
    // not have reached the disk.
    const bool synced = same && knownSynced;
    remember(path, contents.identity, text, settledBefore(contents.identity, started), synced);
    return {State::Regular, std::move(text), contents.ownership, {}, synced};
}

void ParsedIniFiles::rememberReplaced(const QString &path, const RegularFile::Identity &identity,
                                      std::shared_ptr<const IniText> text) {
    // Not settled, because the file has only just changed: the next load reads it again, finds the
    // same bytes and reuses this text, and can then mark it settled once enough time has passed.
    remember(path, identity, std::move(text), false, true);
}

void ParsedIniFiles::remember(const QString &path, const RegularFile::Identity &identity,
                              std::shared_ptr<const IniText> text, bool settled, bool synced) {
    std::lock_guard lock(mutex_);
    Entry &entry = entryFor(path);
    entry.identity = identity;
    entry.text = std::move(text);
    entry.settled = settled;
    entry.synced = synced;
    // A successful load or replace ends the problem, so the same one is logged again if it comes
    // back.
    entry.loggedProblem.clear();
}

// Must be called without mutex_ held, as it locks it itself. A missing file is neither logged nor
// given an entry, and a refused one is logged again when its reason changes.
LoadedIniFile ParsedIniFiles::notLoaded(const QString &path, const RegularFile::Status &status) {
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

// The caller holds mutex_. Finding an entry counts as a use of it, which protects it from being
// the next one dropped.
ParsedIniFiles::Entry *ParsedIniFiles::find(const QString &path) {
    for (Entry &entry : entries_)
        if (entry.path == path) {
            entry.lastUse = ++uses_;
            return &entry;
        }
    return nullptr;
}

// The caller holds mutex_, and must not keep the reference past another call, which may move the
// entries.
ParsedIniFiles::Entry &ParsedIniFiles::entryFor(const QString &path) {
    if (Entry *entry = find(path))
        return *entry;
    if (entries_.size() == MaxEntries) {
        // The use counter grows with each access, so the smallest value marks the entry unused for
        // longest.
        auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                       [](const Entry &a, const Entry &b) { return a.lastUse < b.lastUse; });
        entries_.erase(oldest);
    }
    entries_.push_back({});
    entries_.back().path = path;
    entries_.back().lastUse = ++uses_;
    return entries_.back();
}
