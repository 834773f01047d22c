#include "core/ConfigSectionList.h"

#include "core/ConfigFileSection.h"

void addBuiltInSections(ConfigSections &sections) {
    (void)sections;
}
