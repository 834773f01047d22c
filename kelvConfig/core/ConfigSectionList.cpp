#include "core/ConfigSectionList.h"

#include "core/ConfigFileSection.h"
#include "core/PortConfig.h"

void addBuiltInSections(ConfigSections &sections) {
    sections.add(&portConfigSection());
}
