/*
 * Keeps non-owning pointers to the sections in an array indexed by their place in sectionOrder(),
 * so saving, loading and refreshing follow that order whatever the order of registration. The
 * ConfigFiles functions combine this with the active switch: its MAC gives the file path, while
 * loading goes to whatever LoadTarget holds, which the caller sets beforehand.
 */
#include "core/ConfigFileSection.h"

#include "core/ActiveSwitch.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/Settings.h"

const QStringList &ConfigSections::sectionOrder() {
    // The index of a name here is its slot in sections_, which has six places; a seventh name
    // needs a larger array, since add() checks only that the name was found.
    static const QStringList order{QStringLiteral("Port Config"),  QStringLiteral("Global Config"),
                                   QStringLiteral("QoS Config"),   QStringLiteral("Vlan Config"),
                                   QStringLiteral("Vlan Control"), QStringLiteral("Device Config")};
    return order;
}

bool ConfigSections::add(ConfigFileSection *section) {
    qsizetype slot = sectionOrder().indexOf(section->configSectionName());
    if (slot < 0)
        return false;
    sections_[size_t(slot)] = section;
    return true;
}

void ConfigSections::remove(ConfigFileSection *section) {
    for (auto &slot : sections_)
        if (slot == section)
            slot = nullptr;
}

void ConfigSections::clear() { sections_.fill(nullptr); }

void ConfigSections::saveAll(const QString &path) const {
    for (ConfigFileSection *section : sections_)
        if (section)
            section->saveConfig(path);
}

void ConfigSections::loadAll(const QString &path) const {
    for (ConfigFileSection *section : sections_)
        if (section)
            section->loadConfig(path);
}

void ConfigSections::refreshAll() const {
    for (ConfigFileSection *section : sections_)
        if (section)
            section->refreshConfig();
}

ConfigSections &configSections() {
    static ConfigSections sections;
    return sections;
}

QString ConfigFiles::activeSwitchConfigPath() {
    return AppPaths::inWorkingDirectory(activeSwitch().mac().configFileName());
}

QString ConfigFiles::saveActiveSwitchConfig() {
    QString path = activeSwitchConfigPath();
    // Created before the sections write, so that the file starts with the shared mode;
    // replaceFile() in IniFile.cpp then keeps the mode of an existing file.
    IniFile(path, IniFile::NewFileAccess::Shared).createIfMissing();
    configSections().saveAll(path);
    return path;
}

void ConfigFiles::loadIntoLoadTarget(const QString &path, bool refreshPages) {
    configSections().loadAll(path);
    // The pages show the active switch, so a load into another switch changes nothing they
    // display.
    if (refreshPages && LoadTarget.load() == activeSwitch().mac())
        configSections().refreshAll();
}
