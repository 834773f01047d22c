// The parsed text of the initialisation files read lately, so that a
// lookup parses a file only when it changed: a lookup checks the file's
// identity and times, and a file whose last change is too recent for its
// identity to show the next one is read again and compared byte for byte
// (still without parsing it again when it is the same). A file that cannot
// be read loads as an empty one; its reason is logged once until it reads
// again. Shared by every IniFile of the process, for any thread.
//
// It also knows which files hold, unchanged, what a replace of this process
// synced to the disk (RegularFile::replace): a write that would leave such
// a file as it is need not replace it again.
#pragma once

#include "core/files/IniText.h"
#include "core/files/RegularFile.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct LoadedIniFile {
    RegularFile::State state = RegularFile::State::Missing;
    std::shared_ptr<const IniText> text; // never null: an empty text unless Regular
    RegularFile::Ownership ownership;
    QString problem;
    // The file is, byte for byte and since, what a replace of this process
    // left and synced: text is on the disk and lasts through a crash.
    bool synced = false;
};

class ParsedIniFiles {
public:
    static ParsedIniFiles &shared();

    // trustIdentity: an unchanged identity is taken as unchanged content
    // (reads); otherwise the file is read in any case (writes).
    LoadedIniFile load(const QString &path, bool trustIdentity);
    // What a replace left in the file and synced (identity: the new file's),
    // so that the next lookup need not parse it and a write of the same
    // text need not replace it.
    void rememberReplaced(const QString &path, const RegularFile::Identity &identity,
                          std::shared_ptr<const IniText> text);

private:
    struct Entry {
        QString path;
        RegularFile::Identity identity;
        std::shared_ptr<const IniText> text;
        bool settled = false;
        bool synced = false;   // identity and text are the ones a replace synced
        QString loggedProblem; // logged once until the file reads again
        std::uint64_t lastUse = 0;
    };
    static constexpr size_t MaxEntries = 8;

    void remember(const QString &path, const RegularFile::Identity &identity, std::shared_ptr<const IniText> text,
                  bool settled, bool synced);
    LoadedIniFile notLoaded(const QString &path, const RegularFile::Status &status);
    Entry *find(const QString &path);
    Entry &entryFor(const QString &path);

    std::mutex mutex_;
    std::vector<Entry> entries_;
    std::uint64_t uses_ = 0;
};
