#include "mainwindow/PageTree.h"

#include "core/base/ProgramState.h"

#include "pages/EditMac.h"
#include "pages/page_ScriptDiag.h"
#include "pages/propConfig_DeviceConfig.h"
#include "pages/propConfig_Global.h"
#include "pages/propConfig_Port.h"
#include "pages/propConfig_QOS.h"
#include "pages/propConfig_Vlan.h"
#include "pages/propConfig_VlanConfig.h"
#include "pages/propDiag_DeviceReset.h"
#include "pages/propDiag_Fault.h"
#include "pages/propSecurity_Device.h"
#include "pages/propStatus_Overview1.h"
#include "pages/propStatus_PortCounter.h"
#include "pages/propStatus_PortStatus.h"
#include "pages/propStatus_TopologyMap.h"

const QStringList &outerTabCaptions() {
    static const QStringList captions{QStringLiteral("Status"), QStringLiteral("Configuration"),
                                      QStringLiteral("Security"), QStringLiteral("Diagnostics")};
    return captions;
}

const std::vector<PageSpec> &pageTree() {
    using G = PageSpec::Group;
    static const std::vector<PageSpec> tree{
        {G::Status, QStringLiteral("Overview"),
         [] {
             DiscoveredSwitchCount = 0; // the new Overview has run no pass yet
             return new CpropStatus_Overview1;
         }},
        {G::Status, QStringLiteral("Topology Map"), [] { return new CpropStatus_TopologyMap; }},
        {G::Status, QStringLiteral("Port Status"), [] { return new CpropStatus_PortStatus; }},
        {G::Status, QStringLiteral("MIB Counter"), [] { return new CpropStatus_PortCounter; }},
        {G::Configuration, QStringLiteral("Port Configuration"), [] { return new CpropConfig_Port; }},
        {G::Configuration, QStringLiteral("Global Configuration"), [] { return new CpropConfig_Global; }},
        {G::Configuration, QStringLiteral("QoS Configuration"), [] { return new CpropConfig_QOS; }},
        {G::Configuration, QStringLiteral("Vlan Configuration"), [] { return new CpropConfig_Vlan; }},
        {G::Configuration, QStringLiteral("Vlan Control"), [] { return new CpropConfig_VlanConfig; }},
        {G::Configuration, QStringLiteral("Device Features"), [] { return new CpropConfig_DeviceConfig; }},
        {G::Security, QStringLiteral("Device Security"), [] { return new CpropSecurity_Device; }},
        {G::Diagnostics, QStringLiteral("Fault Information"), [] { return new CpropDiag_Fault; }},
        {G::Diagnostics, QStringLiteral("Device Reset"), [] { return new CpropDiag_DeviceReset; }},
        {G::Diagnostics, QStringLiteral("Script"), [] { return new Cpage_ScriptDiag; }},
        {G::Diagnostics, QStringLiteral("Edit MAC address"), [] { return new CEditMac; }, true},
    };
    return tree;
}

PropertyPage *createPage(const PageSpec &spec) {
    return spec.create ? spec.create() : new PlaceholderPage(spec.caption);
}
