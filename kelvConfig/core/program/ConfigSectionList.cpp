#include "core/program/ConfigSectionList.h"

#include "core/files/ConfigFileSection.h"
#include "core/config/DeviceConfig.h"
#include "core/config/GlobalConfig.h"
#include "core/config/PortConfig.h"
#include "core/config/QosConfig.h"

void addBuiltInSections(ConfigSections &sections) {
    static const GlobalConfigSection globalConfig;
    static const QosConfigSection qosConfig;
    sections.add(&portConfigSection());
    sections.add(&globalConfig);
    sections.add(&qosConfig);
    sections.add(&deviceConfigSection());
}
