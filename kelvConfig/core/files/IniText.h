// The text of an initialisation file, parsed once: its lines and an index of
// its sections and keys, so that a lookup costs a binary search instead of a
// pass over the file. Works on bytes; IniFile does the text encoding.
//
// Rules: a line whose trimmed text starts with '[' starts a section named by
// the text up to ']' (or to the end); a line holding '=' and not starting
// with ';' is "key=value" in the section above it; names match with ASCII
// letters in either case, and of several sections or keys of one name the
// first counts. Leading UTF-8 byte order marks are skipped; the line end of
// the first line (CR LF or LF) is the file's.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class IniText {
public:
    // content must be smaller than 4 GiB (files are read up to a few MiB).
    explicit IniText(QByteArray content = {});

    const QByteArray &content() const { return content_; }

    // Without the blanks (space, tab, CR, VT, FF) that names and values lose.
    static QByteArrayView trimmed(QByteArrayView text);

    // The trimmed value of the key in the section.
    std::optional<QByteArrayView> value(QByteArrayView section, QByteArrayView key) const;

    // Every key of the section once (the first of those that match), with
    // its value, ordered by name.
    void forEachKey(QByteArrayView section,
                    const std::function<void(QByteArrayView key, QByteArrayView value)> &visit) const;
    // The same for every section, each once (the first of those that match).
    void forEachEntry(
        const std::function<void(QByteArrayView section, QByteArrayView key, QByteArrayView value)> &visit) const;

    // Whether a line written with the name reads back as that name: no line
    // break, no ']' in a section name, no '=' in a key name nor a '[' or ';'
    // at its start (a header or a comment). Values have their line breaks
    // taken out by the caller.
    static bool isWritableSectionName(QByteArrayView name);
    static bool isWritableKeyName(QByteArrayView name);

    // The whole file after writing value under key: the key's line replaced
    // (keeping the key's spelling), or the key appended to its section
    // before the blank lines that end it, or the section appended to the
    // file. Every line ends with the file's line end; byte order marks go.
    QByteArray withValue(QByteArrayView section, QByteArrayView key, QByteArrayView value) const;
    struct Edit {
        QByteArrayView section;
        QByteArrayView key;
        QByteArrayView value;
    };
    // The whole file after the edits in order, as withValue one after the
    // other would leave it, in one pass: a whole configuration save (about
    // 150 keys) parses its file once, not once per key.
    QByteArray withValues(std::span<const Edit> edits) const;
    // True when withValues(edits) would give back the content as it is:
    // every edit meets its key's line written as withValues writes it and
    // holding that value already. Costs a lookup per edit, and builds no
    // text, for the save of a switch that did not change. False may also
    // mean "not known" (a file whose lines withValues would write otherwise).
    bool holdsValues(std::span<const Edit> edits) const;

private:
    struct Span {
        uint32_t begin = 0;
        uint32_t size = 0;
    };
    struct Key {
        Span name;
        Span value;
        uint32_t line;
        bool firstOfName = false; // the one of its name that counts in its section
    };
    struct Section {
        Span name;
        uint32_t firstLine; // the line after the header
        uint32_t endLine;   // the next header, or the number of lines
        uint32_t firstKey;  // its keys in keys_, ordered by name, then line
        uint32_t endKey;
    };

    QByteArrayView view(Span span) const { return QByteArrayView(content_).sliced(span.begin, span.size); }
    const Section *findSection(QByteArrayView name) const;
    const Key *findKey(const Section &section, QByteArrayView name) const;
    // The key on the line when it is the one findKey gives for the name.
    const Key *keyOnLine(uint32_t line, const Section &section, QByteArrayView name) const;
    void visitKeys(const Section &section,
                   const std::function<void(QByteArrayView key, QByteArrayView value)> &visit) const;

    QByteArray content_;
    bool crlf_ = false;
    bool asWritten_ = false;        // content_ is its lines, each with the file's line end, no byte order mark
    std::vector<Span> lines_;       // without their line ends
    std::vector<Section> sections_; // the first of each name, ordered by name
    std::vector<Key> keys_;
    std::vector<uint32_t> lineKeys_; // per line the index of its key in keys_, or NoKey
    static constexpr uint32_t NoKey = UINT32_MAX;
};
