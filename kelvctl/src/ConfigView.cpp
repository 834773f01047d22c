#include "ConfigView.h"

#include "core/base/ProgramState.h"
#include "core/config/DeviceConfig.h"
#include "core/config/GlobalConfig.h"
#include "core/config/PortConfig.h"
#include "core/config/QosConfig.h"
#include "core/files/ConfigFileSection.h"
#include "core/switch/PortRegisterModel.h"
#include "core/vlan/PortTagging.h"
#include "core/vlan/VlanControl.h"
#include "core/vlan/VlanTable.h"

#include <array>
#include <atomic>

namespace {

// The file's sections, by their place in ConfigSections::sectionOrder().
enum Section { PortSection = 0, GlobalSection, QosSection, VlanSection, VlanControlSection, DeviceSection };
const QString &sectionName(Section section) { return ConfigSections::sectionOrder()[section]; }
constexpr int VlanEntries = 32;

QString enableText(bool on) { return on ? QStringLiteral("Enable") : QStringLiteral("Disable"); }
QString membersText(const PortSet &ports, int portCount) {
    const QString text = vlanMemberText(ports, portCount);
    return text.isEmpty() ? QStringLiteral("none") : text;
}

// The VLAN Control page's options, by their labels, and the texts of a set and a clear bit.
struct VlanOptionText {
    const char *label;
    const char *set;
    const char *clear;
};
constexpr std::array<VlanOptionText, VlanControlOptions::Count> kVlanOptions{{
    {"Vlan Function", "Enable", "Disable"},
    {"Unicast Packet Inter-VLAN Leaky", "Enable", "Disable"},
    {"ARP broadcast Packet Inter-VLAN Leaky", "Enable", "Disable"},
    {"IP Multicast Packet Inter-VLAN Leaky", "Enable", "Disable"},
    {"802.1Q VLAN tag aware", "Enable", "Disable"},
    {"Ingress Rule for Acceptable frame types control", "Admit only VLAN-Tagged Frames", "Admit all Frames"},
    {"Ingress Rule for Ingress Filtering control", "Enable", "Disable"},
}};

class View {
public:
    View(SwitchRegisters &registers, const PortLayout &layout) : registers_(registers), layout_(layout) {}

    QList<ShownSetting> read() {
        readPorts();
        readGlobal();
        readQos();
        readVlans();
        readVlanControl();
        readDevice();
        return settings_;
    }

private:
    void add(const QString &section, const QString &subject, std::optional<int> port, const QString &setting,
             const QString &text) {
        settings_.append({section, subject, port, setting, text});
    }
    void addForPort(const QString &section, int userPort, const QString &setting, const QString &text) {
        add(section, QStringLiteral("port ") + portLabel(userPort), userPort + 1, setting, text);
    }

    void readPorts() {
        PortRates rates;
        const PortConfigReading rows = readPortConfigRows(registers_, layout_.portCount, layout_.variant, rates);
        if (!rows.ok())
            return;
        for (qsizetype u = 0; u < rows.value.size(); ++u)
            for (int column = PortConfigColumn::Enabled; column < PortConfigColumn::TrunkSetting; ++column)
                addForPort(sectionName(PortSection), int(u), portConfigHeaders()[column],
                           rows.value[u].texts.value(column));
        const RegisterResult<TrunkGroupStates> trunks = readTrunkGroups(registers_);
        if (!trunks)
            return;
        const int variant = layout_.variant;
        for (int group = 1; group <= PortRegister::TrunkGroupCount; ++group)
            add(sectionName(PortSection),
                trunkLabel(group, [variant](int chip) { return PortMap::chipToUser(variant, chip); }), std::nullopt,
                QStringLiteral("Trunk"), (*trunks)[size_t(group - 1)] ? QStringLiteral("on") : QStringLiteral("off"));
    }

    void readGlobal() {
        const RegisterResult<GlobalSettings> global = readGlobalSettings(registers_);
        if (!global)
            return;
        add(sectionName(GlobalSection), {}, std::nullopt, QStringLiteral("Half Duplex Back Pressure Flow Control"),
            enableText(global->backPressure));
        add(sectionName(GlobalSection), {}, std::nullopt, QStringLiteral("Broadcast Storm Filtering Control"),
            enableText(global->broadcastStormFilter));
    }

    void readQos() {
        const RegisterReading<QosSettings> qos = readQosSettings(registers_, layout_.variant);
        if (!qos.ok() || !qos.value.control)
            return;
        const QosControl &control = *qos.value.control;
        add(sectionName(QosSection), {}, std::nullopt, QStringLiteral("TOS/Diff Serv. priority"),
            enableText(control.tosPriority));
        add(sectionName(QosSection), {}, std::nullopt, QStringLiteral("802.1p priority"),
            enableText(control.dot1pPriority));
        add(sectionName(QosSection), {}, std::nullopt, QStringLiteral("Adapted Flow Control Ability"),
            enableText(control.adaptedFlowControl));
        add(sectionName(QosSection), {}, std::nullopt, QStringLiteral("Priority Weighted ration (High:Low)"),
            qosRatioItems().value(control.ratioIndex));
        add(sectionName(QosSection), {}, std::nullopt, QStringLiteral("Force Set High-Priority Port"),
            membersText(qos.value.forcedHigh, QosPortCount));
    }

    void readVlans() {
        const std::atomic<bool> noStop{false};
        const VlanListReading entries = readVlanListAsItIs(registers_, noStop);
        if (!entries.ok())
            return;
        for (int number = 0; number < VlanEntries; ++number) {
            QStringList texts{vlanEntryText(number), QStringLiteral("not in use"), QStringLiteral("NA"),
                              QStringLiteral("none")};
            for (const VlanEntry &entry : entries.value)
                if (entry.number == number)
                    texts = vlanRowTexts(entry, layout_.variant, layout_.portCount);
            for (int column = VlanListColumn::Kind; column < VlanListColumn::Count; ++column)
                add(sectionName(VlanSection), texts[VlanListColumn::Number], std::nullopt, vlanListHeaders()[column],
                    texts[column].isEmpty() ? QStringLiteral("none") : texts[column]);
        }
        const PortTagReading tags = readPortTags(registers_, layout_.variant, layout_.portCount);
        if (!tags.ok())
            return;
        for (qsizetype u = 0; u < tags.value.size(); ++u) {
            const QStringList texts = portTagRowTexts(int(u), tags.value[u]);
            for (int column = PortTagColumn::Tag; column < PortTagColumn::Count; ++column)
                addForPort(sectionName(VlanSection), int(u), portTagHeaders()[column], texts.value(column));
        }
    }

    void readVlanControl() {
        const RegisterResult<VlanControlOptions> options = ::readVlanControl(registers_);
        if (!options)
            return;
        for (size_t i = 0; i < kVlanOptions.size(); ++i)
            add(sectionName(VlanControlSection), {}, std::nullopt, QString::fromLatin1(kVlanOptions[i].label),
                QString::fromLatin1(options->on[i] ? kVlanOptions[i].set : kVlanOptions[i].clear));
    }

    void readDevice() {
        const RegisterReading<DeviceConfig::Features> features = DeviceConfig::readFeatures(registers_);
        if (features.value.igmpSnooping)
            add(sectionName(DeviceSection), {}, std::nullopt, QStringLiteral("IGMP Snooping"),
                enableText(*features.value.igmpSnooping));
    }

    SwitchRegisters &registers_;
    PortLayout layout_;
    QList<ShownSetting> settings_;
};

bool sameSetting(const ShownSetting &a, const ShownSetting &b) {
    return a.section == b.section && a.subject == b.subject && a.setting == b.setting;
}

} // namespace

QList<ShownSetting> readShownSettings(SwitchRegisters &registers, const PortLayout &layout) {
    return View(registers, layout).read();
}

QList<SettingChange> settingChanges(const QList<ShownSetting> &before, const QList<ShownSetting> &after) {
    QList<SettingChange> changes;
    for (qsizetype i = 0; i < before.size() && i < after.size(); ++i)
        if (sameSetting(before[i], after[i]) && before[i].text != after[i].text)
            changes.append({before[i], after[i].text});
    return changes;
}
