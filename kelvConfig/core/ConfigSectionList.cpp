/*
 * Puts four configuration sections into a registry; each lands in the slot of its own name, so the
 * order of these calls does not matter.
 */
#include "core/ConfigSectionList.h"

#include "core/ConfigFileSection.h"
#include "core/DeviceConfig.h"
#include "core/GlobalConfig.h"
#include "core/PortConfig.h"
#include "core/QosConfig.h"

void addBuiltInSections(ConfigSections &sections) {
    static const GlobalConfigSection globalConfig;
    static const QosConfigSection qosConfig;
    sections.add(&portConfigSection());
    sections.add(&globalConfig);
    sections.add(&qosConfig);
    sections.add(&deviceConfigSection());
}
