// Initialisation files ("[section]" lines and "key=value" lines), read and
// written key by key: the settings file, configuration files and the MAC log.
//
// Reading: section and key names match without regard to case, values are
// trimmed, a missing file reads as an empty one, and so does a file that
// cannot be read (it is not a regular file, it is larger than a few MiB, or
// reading it fails; the reason is logged once and given by readProblem()).
// A file is parsed once per change, not once per key: a lookup checks the
// file's identity and times and parses it again only when they changed.
//
// Writing replaces the key's value in place, or appends the key at the end
// of its section, or appends the section; the file keeps its own line ends
// (CR LF or LF). A write reads the whole file first and fails, leaving it as
// it is, when the file cannot be read completely (anything but "it does not
// exist"). Every write goes to disk at once through a temporary file and a
// rename, so a reader never sees half a file, nor does a crash leave one
// (RegularFile::replace); a write that would leave the file byte for byte
// as a write of this process left and synced it (nothing changed it since)
// has nothing to write and succeeds at once. The new file keeps the old
// one's owner and group (where the process may) and its read and write
// permission bits, and a new file is readable and writable by its owner
// only. Writes of one file from all threads are serialised so that none is
// lost; writes of different files run side by side.
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class IniText;

class IniFile {
public:
    static constexpr int DefaultMaxChars = 1023; // a 1024-character buffer

    // Every file that a write creates is readable by its owner only (settings
    // hold authentication keys, configuration files are loaded into switches).
    explicit IniFile(QString path);

    const QString &path() const { return path_; }

    // The file as one read found it, for callers that look up many keys in
    // one go: one check of the file for all of them.
    class Snapshot {
    public:
        QString readString(const QString &section, const QString &key, const QString &defaultValue,
                           int maxChars = DefaultMaxChars) const;
        int readInt(const QString &section, const QString &key, int defaultValue) const;
        // Every key name of the section once, in no particular order.
        void forEachKey(const QString &section, const std::function<void(const QString &key)> &visit) const;

    private:
        friend class IniFile;
        explicit Snapshot(std::shared_ptr<const IniText> text) : text_(std::move(text)) {}
        std::optional<QByteArrayView> rawValue(const QString &section, const QString &key) const;

        std::shared_ptr<const IniText> text_;
    };
    Snapshot snapshot() const;

    // The value, cut to maxChars characters, or defaultValue when the file,
    // the section or the key is missing. An empty value is a value.
    QString readString(const QString &section, const QString &key, const QString &defaultValue,
                       int maxChars = DefaultMaxChars) const;
    // defaultValue when the key is missing, else parseInt of its value.
    int readInt(const QString &section, const QString &key, int defaultValue) const;
    // The value, or nothing when the file, the section or the key is missing.
    std::optional<QString> readValue(const QString &section, const QString &key) const;
    // Returns false when the file could not be written, or when a name
    // would not read back (a line break, ']' in a section name, '=' in a key
    // name or '[' or ';' at its start): such a line would start a section or
    // hide the keys after it. The first failure goes to the reporter
    // (setIniWriteFailureReporter).
    bool writeString(const QString &section, const QString &key, const QString &value) const;
    // The same for several keys, in order, with one rewrite of the file: the
    // file ends as the writes one after the other would leave it. Nothing is
    // written when one name would not read back.
    struct Entry {
        QString section;
        QString key;
        QString value;
    };
    bool writeStrings(const QList<Entry> &entries) const;

    // A file whose writes are kept (by it and its copies) until commit(),
    // which writes them all in one rewrite: a whole configuration save costs
    // one write to disk, and a crash during it leaves the old file whole.
    // Reads see the file as it is on disk.
    static IniFile deferred(QString path);
    // Writes what was kept, in order; true when that worked or nothing was kept.
    bool commit() const;
    // Creates an empty file when there is none; an existing file is kept.
    // False when it cannot be created or what is there is no usable file.
    bool createIfMissing() const;
    // The same two for a write the user asked for, whose caller tells the
    // user itself: they return why the file could not be written (empty
    // when it was) and only log the failure, so that the first-failure
    // reporter stays for the writes nobody is told about.
    QString commitWithReason() const;
    QString createIfMissingWithReason() const;
    bool exists() const;
    // Why the file cannot be read, e.g. "does not exist" or "not a regular
    // file but a FIFO"; empty when it can be read. Never blocks.
    QString readProblem() const;

    // Decimal, or hexadecimal after "0x"; stops at the first character that
    // does not belong to the number; no leading digits read as 0. Values wrap
    // to 32 bits, so "0xFFFFFFFF" reads as -1.
    static int parseInt(QByteArrayView text);
    // The same forms, strictly: the whole text (blanks around it aside) must
    // be the number, decimal with an optional sign or hexadecimal after "0x"
    // or "0X", and fit in 64 bits; anything else is nothing.
    static std::optional<qint64> parseWholeNumber(QStringView text);

private:
    class EncodedEntries;
    // The reason a write failed, empty when it worked; neither logged nor reported.
    QString writeNow(const QList<Entry> &entries) const;
    QString writeNow(const EncodedEntries &entries) const;
    QString commitPending() const;
    QString create() const;

    QString path_;
    std::shared_ptr<EncodedEntries> pending_; // deferred writes; null: write at once
};

// Tells the user that settings are not being saved. Called, on the thread
// of the write, for the first write of an initialisation file that fails
// after the reporter is set; later failures are only logged. Setting a
// reporter (or none) starts over.
using IniWriteFailureReporter = std::function<void(const QString &path, const QString &reason)>;
void setIniWriteFailureReporter(IniWriteFailureReporter reporter);
