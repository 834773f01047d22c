// kelvctl discover: the Overview page's discovery pass without its window.
// The pass keeps the settings file's switch list in step as the program
// does (new switches appended, unnamed ones named SWITCH<n>); it only
// reports switches that were reset and writes nothing to any switch.
#include "Command.h"
#include "CommandTexts.h"
#include "Concurrent.h"
#include "ExitCode.h"
#include "Result.h"
#include "Session.h"

#include "core/program/TopologyReading.h"
#include "core/status/TopologyDot.h"
#include "core/base/ProgramState.h"
#include "core/program/DiscoveryPass.h"
#include "core/switch/PortMap.h"
#include "core/switch/SwitchLibrary.h"

namespace {

// The Overview's columns, its "Last seen", and whether the switch was reset.
const QList<ResultColumn> &deviceColumns() {
    static const QList<ResultColumn> columns{{QStringLiteral("name"), QStringLiteral("Name")},
                                             {QStringLiteral("mac"), QStringLiteral("MAC Address")},
                                             {QStringLiteral("chipId"), QStringLiteral("Chip")},
                                             {QStringLiteral("vendorId"), QStringLiteral("Vendor")},
                                             {QStringLiteral("systemInfo"), QStringLiteral("System Info")},
                                             {QStringLiteral("reset"), QStringLiteral("Reset")},
                                             {QStringLiteral("lastSeen"), QStringLiteral("Last seen")}};
    return columns;
}

const QStringList &topologyHeaders() {
    static const QStringList headers{QStringLiteral("Down Link MAC"), QStringLiteral("Down Link Port"),
                                     QStringLiteral(" "), QStringLiteral("Up Link Address"),
                                     QStringLiteral("Up Link Port")};
    return headers;
}

// The topology list of the text; JSON has the links instead.
QList<ResultColumn> topologyColumns() {
    QList<ResultColumn> columns;
    for (const QString &header : topologyHeaders())
        columns.append({QString(), header});
    return columns;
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

QJsonObject linkEnd(const MacAddress &mac, int chipPort, const IniFile::Snapshot &settings) {
    QJsonObject end = switchJson({mac, settingsNameOf(mac, settings)});
    end.insert(QStringLiteral("port"), userPortNumber(mac, chipPort));
    return end;
}

class DiscoverCommand : public Command {
public:
    DiscoverCommand() {
        words = {QStringLiteral("discover")};
        summary = QStringLiteral("the switches that answer a hello (MAC, name, chip, vendor, system info, reset, "
                                 "last seen) and the links between them");
        details = QStringLiteral("A switch's gigabit ports read G1 and G2 (in JSON they stay the numbers 25 and 26). "
                                 "Keeps the settings file's switch list in step: new switches are appended, unnamed "
                                 "ones named SWITCHn.");
        options = {Option::Wait, Option::All, Option::Dot};
    }

    int run(Session &session) const override {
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
        runDiscoveryPass(hooks, stop, session.library());

        const IniFile::Snapshot settings = session.settings();
        ResultTable devices{QStringLiteral("switches"), deviceColumns(), {}};
        QStringList resetLines;
        QStringList silent;
        for (const DeviceRow &row : rows) {
            const MacAddress &mac = row.mac;
            const std::optional<int> &system = row.system;
            const bool reset = system && resetActionFor(*system, 0) == ResetAction::Warn;
            if (reset)
                resetLines.append(resetWarningText(mac));
            const SwitchTarget target{mac, row[DeviceName]};
            if (!system)
                silent.append(Session::failureText(target, session.library().failureOf(mac).value_or(RegisterError{
                                                               RegisterOp::Read, SystemRegister::Address, 0, mac})));
            const QJsonObject identity = switchJson(target);
            devices.rows.append({{identity.value(QStringLiteral("name")), row[DeviceName]},
                                 {identity.value(QStringLiteral("mac")), row[DeviceMac]},
                                 row[DeviceChip],
                                 row[DeviceVendor],
                                 {system ? QJsonValue(row[DeviceSystemInfo]) : QJsonValue(), row[DeviceSystemInfo]},
                                 {reset, reset ? QStringLiteral("yes") : QString()},
                                 {row.age, lastSeenText(row.age)}});
        }

        Result result;
        if (session.invocation().dot) {
            result.text(topologyDot(readTopologyGraph(session.library())));
        } else {
            result.table(devices);
            for (const QString &line : resetLines)
                result.line(line, Output::Colour::Red);
            result.text(QStringLiteral("\n"));
            ResultTable topology{QString(), topologyColumns(), {}};
            for (const QStringList &row : readTopologyRows(true, session.library()))
                topology.rows.append(QList<ResultCell>(row.begin(), row.end()));
            result.table(topology);
            ResultTable links{QStringLiteral("links"),
                              {{QStringLiteral("downlink"), QString()}, {QStringLiteral("uplink"), QString()}},
                              {}};
            for (const DiscoveredLink &link : session.library().links())
                links.rows.append({{linkEnd(link.down, link.downPort, settings), QString()},
                                   {linkEnd(link.up, link.upPort, settings), QString()}});
            result.table(links);
        }
        session.write(result);
        for (const QString &line : silent)
            session.output().error(line);
        return silent.isEmpty() ? ExitDone : ExitSwitchFailed;
    }
};

} // namespace

const Command &discoverCommand() {
    static const DiscoverCommand command;
    return command;
}
