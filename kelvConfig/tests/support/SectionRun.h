// Runs one configuration-file section as the commands of the System menu do:
// through a section list that holds only that section, so a failure is
// reported to the installed reporter with the section's texts.
#pragma once

#include "core/files/ConfigFileSection.h"

inline void saveSection(const ConfigFileSection &section, SwitchRegisters &from, const IniFile &file, Clock &clock) {
    ConfigSections only;
    only.add(&section);
    only.saveAll(from, file, clock);
}

inline void loadSection(const ConfigFileSection &section, SwitchRegisters &to, const IniFile &file, Clock &clock) {
    ConfigSections only;
    only.add(&section);
    only.loadAll(to, file, clock);
}
