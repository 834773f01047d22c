#include "core/program/ConfigSectionList.h"

#include "core/files/ConfigFileSection.h"
#include "core/config/DeviceConfig.h"
#include "core/config/GlobalConfig.h"
#include "core/config/PortConfig.h"
#include "core/config/QosConfig.h"
#include "core/vlan/VlanConfigSection.h"
#include "core/vlan/VlanControl.h"

void addBuiltInSections(ConfigSections &sections) {
    for (const ConfigFileSection *section : {&portConfigSection(), &globalConfigSection(), &qosConfigSection(),
                                             &vlanConfigSection(), &vlanControlSection(), &deviceConfigSection()})
        sections.add(section);
}
