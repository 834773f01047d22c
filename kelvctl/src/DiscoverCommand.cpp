// kelvctl discover: the Overview page's discovery pass without its window.
// The pass keeps the settings file's switch list in step as the program
// does (new switches appended, unnamed ones named SWITCH<n>); it only
// reports switches that were reset and writes nothing to any switch.
#include "Commands.h"
#include "Concurrent.h"
#include "ExitCode.h"
#include "Session.h"

#include "core/program/TopologyReading.h"
#include "core/status/TopologyDot.h"
#include "core/base/ProgramState.h"
#include "core/program/DiscoveryPass.h"
#include "core/switch/PortMap.h"
#include "core/switch/SwitchLibrary.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The Overview's columns, its "Last seen", and whether the switch was reset.
const QStringList &deviceHeaders() {
    static const QStringList headers{QStringLiteral("Name"),     QStringLiteral("MAC Address"), QStringLiteral("Chip"),
                                     QStringLiteral("Vendor"),   QStringLiteral("System Info"), QStringLiteral("Reset"),
                                     QStringLiteral("Last seen")};
    return headers;
}

const QStringList &topologyHeaders() {
    static const QStringList headers{QStringLiteral("Down Link MAC"), QStringLiteral("Down Link Port"),
                                     QStringLiteral(" "), QStringLiteral("Up Link Address"),
                                     QStringLiteral("Up Link Port")};
    return headers;
}

// The registers the pass reads of every switch, read beforehand on several
// threads; the pass then finds them read.
void readAhead(Session &session, const QList<SwitchTarget> &switches) {
    runConcurrently(
        int(switches.size()), ConcurrentSwitches,
        [&](int index) {
            const auto registers = session.registersOf(switches[index].mac);
            for (int reg : {SystemRegister::Address, PortLayout::Register}) {
                const RegisterValue value = registers->read(reg);
                if (!value)
                    return;
                session.library().remember(registers->mac(), reg, *value);
            }
        },
        [&](int done) { session.output().progress(QStringLiteral("reading"), done, int(switches.size())); });
}

std::optional<int> systemValue(const DeviceRow &row) {
    bool ok = false;
    const int value = row[DeviceSystemInfo].mid(2).toInt(&ok, 16);
    return row[DeviceSystemInfo].isEmpty() || !ok ? std::nullopt : std::optional(value);
}

QJsonObject linkEnd(const MacAddress &mac, int chipPort, const IniFile::Snapshot &settings) {
    QJsonObject end = switchJson({mac, settingsNameOf(mac, settings)});
    end.insert(QStringLiteral("port"), userPortNumber(mac, chipPort));
    return end;
}

} // namespace

int runDiscover(Session &session) {
    session.openAdapter();
    const QList<SwitchTarget> found = session.discoverNetwork();
    // A reset is reported, not handled: acknowledging it or loading a
    // configuration belongs to whoever watches that switch.
    ResetEventMode = 0;
    if (session.invocation().all)
        readAhead(session, found);

    QList<DeviceRow> rows;
    DiscoveryPassHooks hooks;
    hooks.clear = [&] { rows.clear(); };
    hooks.addRows = [&](const QList<DeviceRow> &more) { rows.append(more); };
    const std::atomic<bool> stop{false};
    runDiscoveryPass(hooks, stop);

    Output &output = session.output();
    const IniFile::Snapshot settings = session.settings();
    QStringList resetLines;
    QList<QStringList> deviceTexts;
    QStringList silent;
    QJsonArray switches;
    for (const DeviceRow &row : rows) {
        const MacAddress mac = *parseMacText(row[DeviceMac]);
        const std::optional<int> system = systemValue(row);
        const bool reset = system && resetActionFor(*system, 0) == ResetAction::Warn;
        if (reset)
            resetLines.append(resetWarningText(mac));
        deviceTexts.append(QStringList(row) << (reset ? QStringLiteral("yes") : QString()) << lastSeenText(row.age));
        const SwitchTarget target{mac, row[DeviceName]};
        if (!system)
            silent.append(Session::failureText(target, session.library().failureOf(mac).value_or(RegisterError{
                                                           RegisterOp::Read, SystemRegister::Address, 0, mac})));
        QJsonObject entry = switchJson(target);
        entry.insert(QStringLiteral("chipId"), row[DeviceChip]);
        entry.insert(QStringLiteral("vendorId"), row[DeviceVendor]);
        entry.insert(QStringLiteral("systemInfo"), system ? QJsonValue(row[DeviceSystemInfo]) : QJsonValue());
        entry.insert(QStringLiteral("reset"), reset);
        entry.insert(QStringLiteral("lastSeen"), row.age);
        switches.append(entry);
    }

    if (session.invocation().dot) {
        output.write(topologyDot(readTopologyGraph()));
    } else if (session.invocation().json) {
        QJsonArray links;
        for (const DiscoveredLink &link : switchLibrary().links())
            links.append(QJsonObject{{QStringLiteral("downlink"), linkEnd(link.down, link.downPort, settings)},
                                     {QStringLiteral("uplink"), linkEnd(link.up, link.upPort, settings)}});
        output.writeJson(
            QJsonDocument(QJsonObject{{QStringLiteral("switches"), switches}, {QStringLiteral("links"), links}}));
    } else {
        QString text = textTable(deviceHeaders(), deviceTexts, output);
        for (const QString &line : resetLines)
            text += output.coloured(line, Output::Colour::Red) + QLatin1Char('\n');
        text += QLatin1Char('\n') + textTable(topologyHeaders(), readTopologyRows(true), output);
        output.write(text);
    }
    for (const QString &line : silent)
        output.error(line);
    return silent.isEmpty() ? ExitDone : ExitSwitchFailed;
}
