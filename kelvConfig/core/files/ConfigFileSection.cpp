/*
 * Saves and loads the sections of a switch's configuration in a fixed order and passes what went
 * wrong to the installed reporters. loadAll hangs a list on its thread, readRegisterValue appends
 * unreadable keys to it, and the list goes out as one report after the last section. The reporters
 * are shared by all threads under one mutex, while the list and the quiet flag belong to a single
 * thread.
 */
#include "core/files/ConfigFileSection.h"

#include <mutex>
#include <utility>

namespace {
std::mutex g_reporterMutex;
SectionErrorReporter g_reporter;
UnreadableValueReporter g_unreadableReporter;

// The keys noted by the load that runs on this thread, if one does.
thread_local QList<UnreadableValue> *t_unreadable = nullptr;
// A QuietSectionReports lives on this thread.
thread_local bool t_quiet = false;

void reportUnreadable(const QString &path, const QList<UnreadableValue> &values) {
    if (t_quiet)
        return;
    // Copied under the lock but called after it is released, so a reporter that waits for the user
    // or installs another one does not hold up or deadlock the other users of the mutex.
    UnreadableValueReporter reporter;
    {
        std::lock_guard lock(g_reporterMutex);
        reporter = g_unreadableReporter;
    }
    if (reporter)
        reporter(path, values);
}

// Collects the unreadable keys of one load on this thread.
class UnreadableValues {
public:
    // Remembers the list that was active before, so a nested load on this thread collects its own
    // keys and the outer load then goes on with its list.
    UnreadableValues() : outer_(std::exchange(t_unreadable, &values_)) {}
    ~UnreadableValues() { t_unreadable = outer_; }
    UnreadableValues(const UnreadableValues &) = delete;
    UnreadableValues &operator=(const UnreadableValues &) = delete;
    const QList<UnreadableValue> &values() const { return values_; }

private:
    QList<UnreadableValue> values_;
    QList<UnreadableValue> *outer_;
};
} // namespace

std::optional<int> readRegisterValue(const IniFile &file, const QString &section, const QString &key, qint64 maxValue) {
    const std::optional<QString> text = file.readValue(section, key);
    if (!text)
        return std::nullopt;
    const std::optional<qint64> number = IniFile::parseWholeNumber(*text);
    // Tested before the range: 0xfffff (1048575) lies within the default maxValue and would
    // otherwise be returned as a value to write.
    if (number && *number == ConfigFileSection::AbsentValue)
        return std::nullopt;
    // With the default maximum, 4294967295 passes and returns as -1, so a caller must test the
    // optional, not the sign.
    if (number && *number >= 0 && *number <= maxValue)
        return int(quint32(*number));
    // Text that is no whole number, a negative number and one above maxValue all end here, e.g.
    // 256 with a maxValue of 255.
    const UnreadableValue unreadable{section, key, *text};
    if (t_unreadable)
        t_unreadable->append(unreadable);
    else
        reportUnreadable(file.path(), {unreadable});
    return std::nullopt;
}

UnreadableValueReporter setUnreadableValueReporter(UnreadableValueReporter reporter) {
    std::lock_guard lock(g_reporterMutex);
    return std::exchange(g_unreadableReporter, std::move(reporter));
}

SectionErrorReporter setSectionErrorReporter(SectionErrorReporter reporter) {
    std::lock_guard lock(g_reporterMutex);
    return std::exchange(g_reporter, std::move(reporter));
}

QuietSectionReports::QuietSectionReports() : outer_(std::exchange(t_quiet, true)) {}

// Restores the earlier flag instead of clearing it, so an inner object's end leaves an outer one
// quiet.
QuietSectionReports::~QuietSectionReports() { t_quiet = outer_; }

void reportSectionError(const RegisterError &error, const RegisterMessageTable &messages) {
    if (t_quiet)
        return;
    SectionErrorReporter reporter;
    {
        std::lock_guard lock(g_reporterMutex); // a load may run on a worker
        reporter = g_reporter;
    }
    if (reporter)
        reporter(error, messages);
}

const QStringList &ConfigSections::sectionOrder() {
    static const QStringList order{QStringLiteral("Port Config"),  QStringLiteral("Global Config"),
                                   QStringLiteral("QoS Config"),   QStringLiteral("Vlan Config"),
                                   QStringLiteral("Vlan Control"), QStringLiteral("Device Config")};
    return order;
}

bool ConfigSections::add(const ConfigFileSection *section) {
    qsizetype slot = sectionOrder().indexOf(section->name());
    if (slot < 0)
        return false;
    // The slot is the name's index in sectionOrder(), so the array must have as many places as
    // that list has names. Only the pointer is kept: the section must outlive its entry.
    sections_[size_t(slot)] = section;
    return true;
}

void ConfigSections::remove(const ConfigFileSection *section) {
    // Compares pointers, not names, so removing a section that was already replaced leaves its
    // successor in place.
    for (auto &slot : sections_)
        if (slot == section)
            slot = nullptr;
}

void ConfigSections::clear() { sections_.fill(nullptr); }

void ConfigSections::saveAll(SwitchRegisters &from, const IniFile &file, Clock &clock) const {
    for (const ConfigFileSection *section : sections_)
        if (section)
            if (const RegisterStatus saved = section->save(from, file, clock); !saved)
                reportSectionError(saved.error(), section->registerMessages());
}

bool ConfigSections::loadAll(SwitchRegisters &to, const IniFile &file, Clock &clock) const {
    bool allLoaded = true;
    UnreadableValues unreadable;
    for (const ConfigFileSection *section : sections_)
        if (section)
            if (const RegisterStatus loaded = section->load(to, file, clock); !loaded) {
                allLoaded = false;
                reportSectionError(loaded.error(), section->registerMessages());
            }
    if (!unreadable.values().isEmpty())
        reportUnreadable(file.path(), unreadable.values());
    return allLoaded;
}

void ConfigSections::setPageRefresh(const QString &sectionName, std::function<void()> refresh) {
    // Empty functions are never stored, which lets refreshPages call what it finds without a
    // check.
    if (refresh)
        refreshes_.insert(sectionName, std::move(refresh));
    else
        refreshes_.remove(sectionName);
}

void ConfigSections::refreshPages() const {
    for (const ConfigFileSection *section : sections_)
        if (section)
            if (auto it = refreshes_.find(section->name()); it != refreshes_.end())
                it.value()();
}
