// Configuration files: one file per switch, one section per page.
//
// A section is a plain object over the register seam and the INI layer: it
// saves registers of one switch into its section and loads its section into
// a switch. Sections run without any window, on the UI thread (the System
// menu's commands) or on a worker (the automatic reload after a reset).
// ConfigSections keeps them in the fixed order of sectionOrder(); pages only
// offer their refresh, which runs after a load into the active switch.
//
// A page family declares its section one way: its save and load functions
// (the SectionStep signature) and an accessor returning a RegisterSection
// made of them, e.g.
//     RegisterStatus saveGlobalConfig(SwitchRegisters &, const IniFile &, Clock &);
//     RegisterStatus loadGlobalConfig(SwitchRegisters &, const IniFile &, Clock &);
//     const ConfigFileSection &globalConfigSection();
// and the section list (core/program/ConfigSectionList.cpp) names the accessor.
#pragma once

#include "core/files/IniFile.h"
#include "core/switch/RegisterMessages.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <utility>

class Clock;
class SwitchRegisters;

class ConfigFileSection {
public:
    virtual ~ConfigFileSection() = default;

    // One of ConfigSections::sectionOrder(), e.g. "Port Config".
    virtual QString name() const = 0;
    // Reads the section's registers from `from` into the file; a register
    // that cannot be read leaves its key as the file had it. Returns the
    // failure to report, if any.
    virtual RegisterStatus save(SwitchRegisters &from, const IniFile &file, Clock &clock) const = 0;
    // Writes the section's keys into `to`; a key reading AbsentValue is not
    // applied. Returns the failure to report, if any.
    virtual RegisterStatus load(SwitchRegisters &to, const IniFile &file, Clock &clock) const = 0;
    // The texts of its failure's message (the standard ones by default).
    virtual const RegisterMessageTable &registerMessages() const { return standardRegisterMessages(); }

    // What an absent key reads as.
    static constexpr int AbsentValue = 0xfffff;
};

// One save or load step of a section.
using SectionStep = RegisterStatus (*)(SwitchRegisters &registers, const IniFile &file, Clock &clock);

// A section made of its name and its two steps.
class RegisterSection final : public ConfigFileSection {
public:
    RegisterSection(QString name, SectionStep saveStep, SectionStep loadStep)
        : name_(std::move(name)), save_(saveStep), load_(loadStep) {}
    QString name() const override { return name_; }
    RegisterStatus save(SwitchRegisters &from, const IniFile &file, Clock &clock) const override {
        return save_(from, file, clock);
    }
    RegisterStatus load(SwitchRegisters &to, const IniFile &file, Clock &clock) const override {
        return load_(to, file, clock);
    }

private:
    QString name_;
    SectionStep save_;
    SectionStep load_;
};

// The commands go on with the next section after a failure, so the
// section list reports each failure here, with the section's texts. The GUI
// installs the reporter (a message box; callable from any thread); without
// one the report is dropped.
using SectionErrorReporter = std::function<void(const RegisterError &error, const RegisterMessageTable &messages)>;
// Returns the previous reporter; an empty one drops reports.
SectionErrorReporter setSectionErrorReporter(SectionErrorReporter reporter);
void reportSectionError(const RegisterError &error, const RegisterMessageTable &messages);

// While one lives, the loads and saves on its thread report nothing (their
// failures and unreadable values): the caller tells the outcome its own way.
class QuietSectionReports {
public:
    QuietSectionReports();
    ~QuietSectionReports();
    QuietSectionReports(const QuietSectionReports &) = delete;
    QuietSectionReports &operator=(const QuietSectionReports &) = delete;

private:
    bool outer_;
};

// A key of a loaded file whose text is not a value of its register: it is
// not written (the register keeps its value), the rest of the load goes on,
// and the load reports all such keys together at its end.
struct UnreadableValue {
    QString section;
    QString key;
    QString text;
    friend bool operator==(const UnreadableValue &, const UnreadableValue &) = default;
};

// What a section's load writes for a key: nothing when the key is absent
// (missing, or reading AbsentValue); the number when its text is a whole
// number from 0 to maxValue (a register value has up to 32 bits; one above
// 0x7FFFFFFF comes back as the int of the same 32 bits); otherwise nothing,
// and the key is noted for the report (made at once when no
// ConfigSections::loadAll runs on this thread).
std::optional<int> readRegisterValue(const IniFile &file, const QString &section, const QString &key,
                                     qint64 maxValue = 0xFFFFFFFF);

// Tells the user which keys of a file were not loaded. The GUI installs it
// (callable from any thread); without one the report is dropped. Returns
// the previous reporter.
using UnreadableValueReporter = std::function<void(const QString &path, const QList<UnreadableValue> &values)>;
UnreadableValueReporter setUnreadableValueReporter(UnreadableValueReporter reporter);

class ConfigSections {
public:
    // "Port Config", "Global Config", "QoS Config", "Vlan Config",
    // "Vlan Control", "Device Config": the order of saving and loading.
    static const QStringList &sectionOrder();

    // Puts the section in the place its name gives; replaces an earlier one
    // of that name. Returns false for a name outside sectionOrder().
    bool add(const ConfigFileSection *section);
    void remove(const ConfigFileSection *section);
    void clear();

    void saveAll(SwitchRegisters &from, const IniFile &file, Clock &clock) const;
    // True when no section's load failed. Keys that were not numbers do not
    // make it fail; they are reported once, after the last section.
    bool loadAll(SwitchRegisters &to, const IniFile &file, Clock &clock) const;

    // The page that shows a section offers its refresh (run on the UI thread
    // after a load into the active switch); an empty function withdraws it.
    void setPageRefresh(const QString &sectionName, std::function<void()> refresh);
    // The refreshes of the sections present, in section order.
    void refreshPages() const;

private:
    std::array<const ConfigFileSection *, 6> sections_{};
    QHash<QString, std::function<void()>> refreshes_;
};
