// Configuration files: one file per switch, one section per page.
//
// A page that keeps a section implements ConfigFileSection; the main window
// registers it with configSections() when it creates the page, and the
// commands of the System menu (and the automatic reload after a switch
// reset) call the sections in the fixed order of sectionOrder().
#pragma once

#include <QString>
#include <QStringList>

#include <array>

class ConfigFileSection {
public:
    virtual ~ConfigFileSection() = default;

    // One of sectionOrder(), e.g. "Port Config".
    virtual QString configSectionName() const = 0;
    // Reads the page's registers from the active switch and writes its
    // section into the file at path.
    virtual void saveConfig(const QString &path) = 0;
    // Reads the section from the file and writes the registers of LoadTarget
    // with the active switch's key; keys reading 0xfffff are absent and not
    // applied. May run on a worker thread (the automatic reload does).
    virtual void loadConfig(const QString &path) = 0;
    // Re-reads the page's display from the active switch (UI thread).
    virtual void refreshConfig() = 0;
};

class ConfigSections {
public:
    // "Port Config", "Global Config", "QoS Config", "Vlan Config",
    // "Vlan Control", "Device Config": the order of saving and loading.
    static const QStringList &sectionOrder();

    // Puts the section in the place its name gives; replaces an earlier one
    // of that name. Returns false for a name outside sectionOrder().
    bool add(ConfigFileSection *section);
    void remove(ConfigFileSection *section);
    void clear();

    void saveAll(const QString &path) const;
    void loadAll(const QString &path) const;
    void refreshAll() const;

private:
    std::array<ConfigFileSection *, 6> sections_{};
};

ConfigSections &configSections();

// The commands themselves, without widgets (callers show the wait cursor).
namespace ConfigFiles {
// Working directory + the active switch's file name.
QString activeSwitchConfigPath();
// Creates the file when missing (an existing one keeps its content) and
// saves every section into it. Returns the path.
QString saveActiveSwitchConfig();
// Loads every section of the file into LoadTarget; refreshes the pages
// afterwards when LoadTarget is the active switch and refreshPages is set.
void loadIntoLoadTarget(const QString &path, bool refreshPages);
} // namespace ConfigFiles
