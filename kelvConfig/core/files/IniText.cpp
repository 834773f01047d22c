/*
 * The constructor cuts the bytes into lines and builds sorted tables of sections and keys, and
 * every lookup is a binary search in these tables. Names and values are held as offsets into the
 * stored content, so a table entry is turned into bytes through view(). Two operations serve
 * writing: one builds the complete new text for a list of edits in a single pass over the lines,
 * the other tells from the tables alone whether that text would equal the present one. Sorting,
 * searching and the hash keys of the edits all depend on the same ASCII case folding.
 */
#include "core/files/IniText.h"

#include <QHash>

#include <algorithm>
#include <deque>
#include <utility>

namespace {

// A line feed is not in the set: the constructor has already split the text at it.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

QByteArrayView trimmed(QByteArrayView text) {
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// Bytes outside A to Z pass unchanged, so the non-ASCII letters of a UTF-8 name match only byte
// for byte. The cast to unsigned keeps such bytes from comparing as negative numbers.
unsigned char folded(char c) {
    auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

// Orders names with ASCII letters in either case as equal.
int compareNames(QByteArrayView a, QByteArrayView b) {
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i)
        if (int d = int(folded(a[i])) - int(folded(b[i])))
            return d;
    // With an equal common part the shorter name sorts first: "Port" comes before "port2".
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The section name when the line starts a section.
std::optional<QByteArrayView> sectionOf(QByteArrayView line) {
    QByteArrayView t = trimmed(line);
    if (!t.startsWith('['))
        return std::nullopt;
    t = t.sliced(1);
    // Text after the first ']' is ignored, and a missing ']' is tolerated: "[ Net ] x" and "[Net"
    // both name the section "Net".
    qsizetype close = t.indexOf(']');
    return trimmed(close >= 0 ? t.first(close) : t);
}

// Key and value when the line is a "key=value" line.
std::optional<std::pair<QByteArrayView, QByteArrayView>> entryOf(QByteArrayView line) {
    QByteArrayView t = trimmed(line);
    qsizetype eq = t.indexOf('=');
    // The first '=' divides the line, so "a=b=c" is key "a" with value "b=c". A '[' line is not
    // excluded here; the constructor asks sectionOf first, which makes "[a=b]" a section.
    if (eq < 0 || t.startsWith(';'))
        return std::nullopt;
    return std::make_pair(trimmed(t.first(eq)), trimmed(t.sliced(eq + 1)));
}

constexpr QByteArrayView ByteOrderMark("\xEF\xBB\xBF");

} // namespace

QByteArrayView IniText::trimmed(QByteArrayView text) { return ::trimmed(text); }

bool IniText::isWritableSectionName(QByteArrayView name) {
    return !name.contains('\n') && !name.contains('\r') && !name.contains(']');
}

bool IniText::isWritableKeyName(QByteArrayView name) {
    return !name.contains('\n') && !name.contains('\r') && !name.contains('=') && !name.startsWith('[') &&
           !name.startsWith(';');
}

IniText::IniText(QByteArray content) : content_(std::move(content)) {
    const QByteArrayView all(content_);
    const qsizetype firstNewline = all.indexOf('\n');
    // The test for > 0 also covers a text without any line feed (-1) and one that starts with it
    // (0), where there is no byte before to look at. Both count as LF files.
    crlf_ = firstNewline > 0 && all[firstNewline - 1] == '\r';

    const QByteArrayView eol = crlf_ ? "\r\n" : "\n";
    qsizetype pos = 0;
    while (all.sliced(pos).startsWith(ByteOrderMark))
        pos += ByteOrderMark.size();
    // withValues drops the marks, so a text that had one can't come out of it unchanged.
    asWritten_ = pos == 0;
    while (pos < all.size()) {
        qsizetype end = all.indexOf('\n', pos);
        qsizetype next = end < 0 ? all.size() : end + 1;
        if (end < 0)
            end = all.size();
        // One CR at most belongs to the line end. A further one stays in the line and is lost when
        // names and values are trimmed.
        if (end > pos && all[end - 1] == '\r')
            --end;
        lines_.push_back({uint32_t(pos), uint32_t(end - pos)});
        // One differing line end is enough to clear the flag: in "a=1\r\nb=2\n" the second line
        // ends with LF in a CR LF file. A last line without a line end clears it too, because the
        // slice is then empty.
        asWritten_ = asWritten_ && all.sliced(end, next - end) == eol;
        pos = next;
    }

    // The part must be a view into content_, since its offset is a pointer difference. This holds
    // for empty parts as well: the value of "key=" begins right after the '='.
    auto spanOf = [&](QByteArrayView part) {
        return Span{uint32_t(part.data() - content_.constData()), uint32_t(part.size())};
    };
    struct Header {
        Span name;
        uint32_t line;
    };
    std::vector<Header> headers;
    std::vector<std::pair<uint32_t, Key>> entries; // with the index of their header
    // Key lines above the first header belong to no section and are not indexed; their text stays
    // in lines_, so a rewrite keeps them.
    for (uint32_t i = 0; i < lines_.size(); ++i) {
        QByteArrayView line = view(lines_[i]);
        if (auto name = sectionOf(line))
            headers.push_back({spanOf(*name), i});
        else if (auto entry = entryOf(line); entry && !headers.empty())
            entries.push_back({uint32_t(headers.size() - 1), {spanOf(entry->first), spanOf(entry->second), i}});
    }

    // Only the first section of each name counts.
    std::vector<uint32_t> byName(headers.size());
    for (uint32_t h = 0; h < headers.size(); ++h)
        byName[h] = h;
    // Sorting indices leaves the headers in file order. The sort must be stable so that the
    // earliest header leads its group: for [A], [B], [a] the order is 0, 2, 1, and header 2 does
    // not count because its predecessor has the same name.
    std::stable_sort(byName.begin(), byName.end(), [&](uint32_t a, uint32_t b) {
        return compareNames(view(headers[a].name), view(headers[b].name)) < 0;
    });
    std::vector<bool> counts(headers.size(), false);
    for (size_t n = 0; n < byName.size(); ++n)
        counts[byName[n]] =
            n == 0 || compareNames(view(headers[byName[n - 1]].name), view(headers[byName[n]].name)) != 0;

    auto keyOrder = [this](const Key &a, const Key &b) { return compareNames(view(a.name), view(b.name)) < 0; };
    size_t nextEntry = 0;
    for (uint32_t h = 0; h < headers.size(); ++h) {
        const auto firstKey = uint32_t(keys_.size());
        // The entries are in header order, so one index runs through them once. Entries of a
        // section that doesn't count must still be stepped over, or the following sections would
        // find none of theirs.
        for (; nextEntry < entries.size() && entries[nextEntry].first == h; ++nextEntry)
            if (counts[h])
                keys_.push_back(entries[nextEntry].second);
        if (!counts[h])
            continue;
        // stable: of keys of one name the first line stays first
        std::stable_sort(keys_.begin() + firstKey, keys_.end(), keyOrder);
        for (auto k = size_t(firstKey); k < keys_.size(); ++k)
            keys_[k].firstOfName = k == firstKey || compareNames(view(keys_[k - 1].name), view(keys_[k].name)) != 0;
        // The next header ends the section even when that header is a repeated one that does not
        // count, so new keys are not placed under the wrong header.
        const uint32_t endLine = h + 1 < headers.size() ? headers[h + 1].line : uint32_t(lines_.size());
        sections_.push_back({headers[h].name, headers[h].line + 1, endLine, firstKey, uint32_t(keys_.size())});
    }
    // Names are unique by now, so this sort need not be stable. The key ranges stay valid because
    // they are indices into keys_, which is not reordered here.
    std::sort(sections_.begin(), sections_.end(),
              [this](const Section &a, const Section &b) { return compareNames(view(a.name), view(b.name)) < 0; });
    // Filled last, since the sorting above moves keys to other indices. Lines without an indexed
    // key, including those of sections that don't count, keep NoKey.
    lineKeys_.assign(lines_.size(), NoKey);
    for (uint32_t k = 0; k < keys_.size(); ++k)
        lineKeys_[keys_[k].line] = k;
}

const IniText::Section *IniText::findSection(QByteArrayView name) const {
    auto it = std::lower_bound(sections_.begin(), sections_.end(), name, [this](const Section &s, QByteArrayView n) {
        return compareNames(view(s.name), n) < 0;
    });
    return it != sections_.end() && compareNames(view(it->name), name) == 0 ? &*it : nullptr;
}

const IniText::Key *IniText::findKey(const Section &section, QByteArrayView name) const {
    auto first = keys_.begin() + section.firstKey, last = keys_.begin() + section.endKey;
    // lower_bound stops at the first of several equal names, and the stable sort of the
    // constructor made that the one on the earliest line.
    auto it = std::lower_bound(first, last, name,
                               [this](const Key &k, QByteArrayView n) { return compareNames(view(k.name), n) < 0; });
    return it != last && compareNames(view(it->name), name) == 0 ? &*it : nullptr;
}

const IniText::Key *IniText::keyOnLine(uint32_t line, const Section &section, QByteArrayView name) const {
    // The range check must come first: the line may be one past the last line, where lineKeys_ has
    // no element.
    if (line < section.firstLine || line >= section.endLine || lineKeys_[line] == NoKey)
        return nullptr;
    const Key &key = keys_[lineKeys_[line]];
    return key.firstOfName && compareNames(view(key.name), name) == 0 ? &key : nullptr;
}

std::optional<QByteArrayView> IniText::value(QByteArrayView section, QByteArrayView key) const {
    const Section *s = findSection(section);
    const Key *k = s ? findKey(*s, key) : nullptr;
    // The view points into content_, so the caller must keep this object alive while using it.
    return k ? std::optional(view(k->value)) : std::nullopt;
}

void IniText::visitKeys(const Section &section,
                        const std::function<void(QByteArrayView key, QByteArrayView value)> &visit) const {
    // Keys of one name lie next to each other, earliest line first, so comparing with the
    // predecessor is enough to skip the repeats.
    for (uint32_t k = section.firstKey; k < section.endKey; ++k)
        if (k == section.firstKey || compareNames(view(keys_[k - 1].name), view(keys_[k].name)) != 0)
            visit(view(keys_[k].name), view(keys_[k].value));
}

void IniText::forEachKey(QByteArrayView section,
                         const std::function<void(QByteArrayView key, QByteArrayView value)> &visit) const {
    if (const Section *s = findSection(section))
        visitKeys(*s, visit);
}

void IniText::forEachEntry(
    const std::function<void(QByteArrayView section, QByteArrayView key, QByteArrayView value)> &visit) const {
    for (const Section &s : sections_)
        visitKeys(s, [&](QByteArrayView key, QByteArrayView value) { visit(view(s.name), key, value); });
}

namespace {

// The name with ASCII letters in lower case: names that match are equal.
QByteArray foldedName(QByteArrayView name) {
    // A copy of its own, as the folding must not touch the viewed bytes. It folds as compareNames
    // does, so equal hash keys mean matching names.
    QByteArray out(name.data(), name.size());
    for (char &c : out)
        c = char(folded(c));
    return out;
}

} // namespace

QByteArray IniText::withValue(QByteArrayView section, QByteArrayView key, QByteArrayView value) const {
    const Edit edit{section, key, value};
    return withValues({&edit, 1});
}

bool IniText::holdsValues(std::span<const Edit> edits) const {
    if (!asWritten_)
        return false;
    // The section is looked up again when the view's address or size differs, not its text. Equal
    // names at different addresses merely cost another lookup.
    const Section *section = nullptr;
    QByteArrayView sectionName;
    uint32_t nextLine = 0;
    for (const Edit &edit : edits) {
        // A save writes a section's keys one after the other: one lookup each.
        if (!section || edit.section.data() != sectionName.data() || edit.section.size() != sectionName.size()) {
            section = findSection(edit.section);
            sectionName = edit.section;
            if (!section)
                return false;
        }
        // A save writes the keys in the order the file holds them: the
        // line after the last key's is the first place to look.
        const Key *key = keyOnLine(nextLine, *section, edit.key);
        if (!key)
            key = findKey(*section, edit.key);
        if (!key)
            return false;
        nextLine = key->line + 1;
        // The line withValues writes: the key's own spelling, '=', the value.
        const Span line = lines_[key->line];
        // The three position checks demand name, '=' and value without blanks around them. In "key
        // = 1" the name has 3 bytes and the value begins at 6 instead of 4, so the answer is false
        // even for the value "1".
        if (key->name.begin != line.begin || key->value.begin != key->name.begin + key->name.size + 1 ||
            key->value.begin + key->value.size != line.begin + line.size || view(key->value) != edit.value)
            return false;
    }
    return true;
}

QByteArray IniText::withValues(std::span<const Edit> edits) const {
    // What the edits do to one section: its keys no line held yet, in the
    // order written, and where they go.
    struct NewKey {
        QByteArrayView name; // as first written
        QByteArrayView value;
    };
    struct Target {
        QByteArrayView newName; // a section the file did not have: its name as first written
        uint32_t insertAt = 0;  // an existing section: the line its new keys go before
        std::vector<NewKey> keys;
        // Indices rather than pointers, because keys may move its elements when it grows.
        QHash<QByteArray, size_t> keyIndex; // folded name -> index in keys
    };
    const auto lineCount = uint32_t(lines_.size());
    std::vector<std::optional<NewKey>> replaced(lineCount); // a key's line with its new value
    // A deque, since targetOf, newSections and insertedAt hold pointers to its elements, and
    // adding at the end of a deque does not move them.
    std::deque<Target> targets;
    QHash<QByteArray, Target *> targetOf; // folded section name
    std::vector<Target *> newSections;    // in the order they were added
    // One slot more than there are lines: the last one takes keys that go after the final line.
    std::vector<Target *> insertedAt(lineCount + 1, nullptr);

    for (const Edit &edit : edits) {
        const Section *s = findSection(edit.section);
        if (s) {
            if (const Key *k = findKey(*s, edit.key)) {
                // A later edit of the same key overwrites the earlier one here, so the last value
                // wins. The name is taken from the file to keep its spelling.
                replaced[k->line] = NewKey{view(k->name), edit.value};
                continue;
            }
        }
        const QByteArray sectionName = foldedName(edit.section);
        Target *&target = targetOf[sectionName];
        if (!target) {
            target = &targets.emplace_back();
            if (s) {
                uint32_t at = s->endLine;
                while (at > s->firstLine && trimmed(view(lines_[at - 1])).isEmpty())
                    --at; // keep the blank lines that part this section from the next
                target->insertAt = at;
                insertedAt[at] = target;
            } else {
                target->newName = edit.section;
                newSections.push_back(target);
            }
        }
        const QByteArray keyName = foldedName(edit.key);
        if (auto it = target->keyIndex.constFind(keyName); it != target->keyIndex.cend()) {
            target->keys[*it].value = edit.value; // written before in this edit: keeps its first spelling
            continue;
        }
        target->keyIndex.insert(keyName, target->keys.size());
        target->keys.push_back({edit.key, edit.value});
    }

    const QByteArrayView eol = crlf_ ? "\r\n" : "\n";
    QByteArray out;
    // An estimate to avoid repeated growth: the old text, a line end for each line and 64 bytes
    // per edit. Longer edits still fit, as append enlarges the buffer.
    out.reserve(content_.size() + qsizetype(lineCount) * eol.size() + 64 * qsizetype(edits.size()));
    const auto appendKey = [&](const NewKey &key) { out.append(key.name).append('=').append(key.value).append(eol); };
    for (uint32_t i = 0; i <= lineCount; ++i) {
        // New keys go out before line i, hence the extra round with i == lineCount for those at
        // the end of the file.
        if (const Target *target = insertedAt[i])
            for (const NewKey &key : target->keys)
                appendKey(key);
        if (i == lineCount)
            break;
        if (replaced[i])
            appendKey(*replaced[i]);
        else
            out.append(view(lines_[i])).append(eol);
    }
    // Every line above was given a line end, even a last one that had none, so the first new
    // header starts on its own line.
    for (const Target *target : newSections) {
        out.append('[').append(target->newName).append(']').append(eol);
        for (const NewKey &key : target->keys)
            appendKey(key);
    }
    return out;
}
