// libFuzzer target: any bytes as a configuration file, loaded with all the
// program's sections into a register set.
//
// Checked, besides memory safety: a key whose register a section writes as
// it is (learnt at start from a save of all sections and a load of that
// save) gets exactly the number its text in the file reads as, and only when
// there is one; a text that is no register value leaves the register as it
// was and is reported; all such keys come in exactly one report at the end
// of the load, each with its text, and nothing else is reported (the
// registers never fail).
#include "core/files/ConfigFileSection.h"
#include "core/files/IniFile.h"
#include "core/files/IniText.h"
#include "core/program/ConfigSectionList.h"
#include "support/FuzzRegisters.h"

#include <QByteArray>
#include <QFile>
#include <QSet>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace {

using Key = std::pair<QString, QString>; // section, key as the save wrote them

struct Setup {
    ConfigSections sections;
    QString path = fuzzScratchFile("fuzz.kcf");
    std::map<int, Key> directKeys; // register -> its key, for registers loaded as they are
};

const Setup &setup() {
    static const Setup *ready = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        auto *s = new Setup;
        addBuiltInSections(s->sections);
        NoWaitClock clock;
        // Every register reads as a value of its own, so the saved file
        // tells which key holds which register.
        const QString saved = fuzzScratchFile("saved.kcf");
        FuzzRegisters from;
        const IniFile file = IniFile::deferred(saved);
        s->sections.saveAll(from, file, clock);
        require(file.commit(), "save all sections");
        std::map<int, Key> keyOf;
        QFile text(saved);
        require(text.open(QIODevice::ReadOnly), "read the saved file");
        IniText(text.readAll()).forEachEntry([&](QByteArrayView section, QByteArrayView key, QByteArrayView value) {
            const std::optional<qint64> number = IniFile::parseWholeNumber(QString::fromLatin1(value));
            if (number && (*number & ~qint64(0xFFFF)) == (FuzzRegisters::unwritten(0) & 0xFFFFFFFFLL))
                keyOf[int(*number & 0xFFFF)] = {QString::fromLatin1(section), QString::fromLatin1(key)};
        });
        // A register loaded as it is: written with its saved value, unread before.
        FuzzRegisters to;
        require(s->sections.loadAll(to, IniFile(saved), clock), "load the saved file");
        QSet<int> read;
        for (const FuzzAccess &access : to.accesses) {
            if (!access.write) {
                read.insert(access.reg);
                continue;
            }
            const auto key = keyOf.find(access.reg);
            if (key != keyOf.end() && !read.contains(access.reg) &&
                access.value == FuzzRegisters::unwritten(access.reg))
                s->directKeys[access.reg] = key->second;
        }
        require(s->directKeys.size() > 20, "most keys are registers loaded as they are");
        return s;
    }();
    return *ready;
}

// What the load must write for the key: nothing (absent, or the mark of an
// absent key), the number, or a report of the text.
struct Expected {
    std::optional<int> value;
    std::optional<QString> unreadable;
};

Expected expectedFor(const IniFile &file, const Key &key) {
    const std::optional<QString> text = file.readValue(key.first, key.second);
    if (!text)
        return {};
    const std::optional<qint64> number = IniFile::parseWholeNumber(*text);
    if (number && *number == ConfigFileSection::AbsentValue)
        return {};
    if (number && *number >= 0 && *number <= 0xFFFFFFFFLL)
        return {int(quint32(*number)), std::nullopt};
    return {std::nullopt, *text};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const Setup &s = setup();
    writeFuzzScratchFile(s.path, QByteArrayView(data, qsizetype(size)));
    const IniFile file(s.path);

    int reports = 0;
    QList<UnreadableValue> reported;
    const UnreadableValueReporter previous =
        setUnreadableValueReporter([&](const QString &path, const QList<UnreadableValue> &values) {
            require(path == s.path, "the report names the file");
            ++reports;
            reported = values;
        });
    int sectionErrors = 0;
    const SectionErrorReporter previousErrors =
        setSectionErrorReporter([&](const RegisterError &, const RegisterMessageTable &) { ++sectionErrors; });
    FuzzRegisters to;
    NoWaitClock clock;
    const bool loaded = s.sections.loadAll(to, file, clock);
    setUnreadableValueReporter(previous);
    setSectionErrorReporter(previousErrors);
    require(loaded && sectionErrors == 0, "registers that never fail load without an error");

    QSet<int> read, written;
    for (const FuzzAccess &access : to.accesses) {
        if (!access.write) {
            read.insert(access.reg);
            continue;
        }
        written.insert(access.reg);
        const auto key = s.directKeys.find(access.reg);
        if (key == s.directKeys.end() || read.contains(access.reg))
            continue;
        const Expected expected = expectedFor(file, key->second);
        require(expected.value.has_value(), "a register is written only for a key with a number");
        require(access.value == *expected.value, "a register gets the number of its key");
    }
    QSet<Key> unreadable;
    for (const auto &[reg, key] : s.directKeys) {
        const Expected expected = expectedFor(file, key);
        require(expected.value.has_value() == written.contains(reg), "every number is loaded");
        if (expected.unreadable)
            unreadable.insert(key);
    }
    // Keys of registers loaded otherwise may be reported too; each report is
    // of a text that is no register value.
    for (const UnreadableValue &value : reported) {
        const Expected expected = expectedFor(file, {value.section, value.key});
        require(expected.unreadable == value.text, "a reported key's text is no register value");
        unreadable.remove({value.section, value.key});
    }
    require(unreadable.isEmpty(), "every text that is no register value is reported");
    require(reports == (reported.isEmpty() ? 0 : 1), "one report for the whole load, none without a finding");
    return 0;
}
