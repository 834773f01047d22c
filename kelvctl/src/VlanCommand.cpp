// kelvctl vlan: the VLAN table page's list and the Port Tagging Control
// list of a switch, as its registers hold them (nothing is set up or written).
#include "Commands.h"
#include "Session.h"

#include "core/switch/PortRegisterModel.h"
#include "core/switch/SwitchAccess.h"
#include "core/vlan/PortTagging.h"
#include "core/vlan/VlanTable.h"

#include <QJsonArray>
#include <QJsonDocument>

int runVlan(Session &session) {
    const SwitchTarget target = session.namedSwitch();
    session.openAdapter();
    const auto registers = session.registersOf(target.mac);
    const RegisterResult<PortLayout> layout = readPortLayout(*registers);
    session.requireNoFailure(target);
    const std::atomic<bool> noStop{false};
    const VlanListReading entries = readVlanListAsItIs(*registers, noStop);
    session.requireNoFailure(target);
    const PortTagReading tags = readPortTags(*registers, layout->variant, layout->portCount);
    session.requireNoFailure(target);

    QList<QStringList> entryRows;
    for (const VlanEntry &entry : entries.value)
        entryRows.append(vlanRowTexts(entry, layout->variant, layout->portCount));
    QList<QStringList> tagRows;
    for (qsizetype u = 0; u < tags.value.size(); ++u)
        tagRows.append(portTagRowTexts(int(u), tags.value[u]));

    Output &output = session.output();
    if (session.invocation().json) {
        QJsonArray vlans;
        for (const QStringList &row : entryRows)
            vlans.append(QJsonObject{{QStringLiteral("entry"), row[VlanListColumn::Number]},
                                     {QStringLiteral("kind"), row[VlanListColumn::Kind]},
                                     {QStringLiteral("vlanId"), row[VlanListColumn::VlanId]},
                                     {QStringLiteral("members"), row[VlanListColumn::Members]}});
        QJsonArray ports;
        for (const QStringList &row : tagRows)
            ports.append(QJsonObject{{QStringLiteral("port"), row[0]},
                                     {QStringLiteral("tagMode"), row[1]},
                                     {QStringLiteral("pvid"), row[2]},
                                     {QStringLiteral("pvidVlanId"), row[3]}});
        output.writeJson(QJsonDocument(QJsonObject{{QStringLiteral("switch"), switchJson(target)},
                                                   {QStringLiteral("vlans"), vlans},
                                                   {QStringLiteral("ports"), ports}}));
        return 0;
    }
    for (qsizetype u = 0; u < tagRows.size(); ++u) // the list numbers G1 and G2 25 and 26
        tagRows[u][PortTagColumn::Port] = portLabel(int(u));
    output.write(textTable(vlanListHeaders(), entryRows, output) + QLatin1Char('\n') +
                 textTable(portTagHeaders(), tagRows, output));
    return 0;
}
