#include "core/ConfigSectionList.h"

#include "core/ConfigFileSection.h"
#include "core/DeviceConfig.h"

void addBuiltInSections(ConfigSections &sections) {
    (void)sections;
    sections.add(&deviceConfigSection());
}
