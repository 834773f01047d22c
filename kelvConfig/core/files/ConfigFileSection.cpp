#include "core/files/ConfigFileSection.h"

#include <mutex>
#include <utility>

namespace {
std::mutex g_reporterMutex;
SectionErrorReporter g_reporter;
} // namespace

SectionErrorReporter setSectionErrorReporter(SectionErrorReporter reporter) {
    std::lock_guard lock(g_reporterMutex);
    return std::exchange(g_reporter, std::move(reporter));
}

void reportSectionError(const RegisterError &error, const RegisterMessageTable &messages) {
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
    sections_[size_t(slot)] = section;
    return true;
}

void ConfigSections::remove(const ConfigFileSection *section) {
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

void ConfigSections::loadAll(SwitchRegisters &to, const IniFile &file, Clock &clock) const {
    for (const ConfigFileSection *section : sections_)
        if (section)
            if (const RegisterStatus loaded = section->load(to, file, clock); !loaded)
                reportSectionError(loaded.error(), section->registerMessages());
}

void ConfigSections::setPageRefresh(const QString &sectionName, std::function<void()> refresh) {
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
