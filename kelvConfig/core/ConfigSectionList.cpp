#include "core/ConfigSectionList.h"

#include "core/ConfigFileSection.h"
#include "core/GlobalConfig.h"
#include "core/QosConfig.h"

void addBuiltInSections(ConfigSections &sections) {
    static const GlobalConfigSection globalConfig; sections.add(&globalConfig);
    static const QosConfigSection qosConfig; sections.add(&qosConfig);
}
