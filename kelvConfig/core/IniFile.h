// Initialisation files ("[section]" lines and "key=value" lines), read and
// written key by key: the settings file, configuration files and the MAC log.
//
// Reading: section and key names match without regard to case, values are
// trimmed, a missing file reads as an empty one. Writing replaces the key's
// value in place, or appends the key at the end of its section, or appends
// the section; the file keeps its own line ends (CR LF or LF). Every write
// goes to disk at once through a temporary file and a rename, so a reader
// never sees half a file, and writes from all threads are serialised so
// that none is lost.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

class IniFile {
public:
    // Who may read a file that a write creates: settings files hold
    // authentication keys and are created readable by their owner only.
    enum class NewFileAccess { OwnerOnly, Shared };

    static constexpr int DefaultMaxChars = 1023; // a 1024-character buffer

    explicit IniFile(QString path, NewFileAccess access = NewFileAccess::OwnerOnly);

    const QString &path() const { return path_; }

    // The value, cut to maxChars characters, or defaultValue when the file,
    // the section or the key is missing. An empty value is a value.
    QString readString(const QString &section, const QString &key, const QString &defaultValue,
                       int maxChars = DefaultMaxChars) const;
    // defaultValue when the key is missing, else parseInt of its value.
    int readInt(const QString &section, const QString &key, int defaultValue) const;
    // Returns false when the file could not be written (callers that follow
    // the "a failed write is not reported" rule may ignore it).
    bool writeString(const QString &section, const QString &key, const QString &value) const;
    // Creates an empty file when there is none; an existing file is kept.
    bool createIfMissing() const;
    bool exists() const;

    // Decimal, or hexadecimal after "0x"; stops at the first character that
    // does not belong to the number; no leading digits read as 0. Values wrap
    // to 32 bits, so "0xFFFFFFFF" reads as -1.
    static int parseInt(QByteArrayView text);

private:
    std::optional<QByteArray> rawValue(const QString &section, const QString &key) const;

    QString path_;
    NewFileAccess access_;
};
