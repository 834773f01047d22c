// kelvctl vlan: the VLAN table page's list and the Port Tagging Control
// list of a switch, as its registers hold them (nothing is set up or written).
#include "Command.h"
#include "CommandTexts.h"
#include "Result.h"
#include "Session.h"

#include "core/switch/PortRegisterModel.h"
#include "core/vlan/PortTagging.h"
#include "core/vlan/VlanTable.h"

namespace {

// Reads everything before it writes anything: the VLAN list, then the port tags, each followed by
// a failure check, so a failing switch yields no half-filled tables.
class VlanCommand : public Command {
public:
    VlanCommand() {
        words = {QStringLiteral("vlan")};
        summary = QStringLiteral("the VLAN table (entries and members) and each port's tag mode and PVID; reads only");
        arguments = {SwitchArgument};
    }

    int run(Session &session) const override {
        const auto [target, registers, layout] = session.openNamedSwitch();
        // The reader takes a stop flag; nothing here sets it, so the read is never cancelled from
        // this command.
        const std::atomic<bool> noStop{false};
        const VlanListReading entries = readVlanListAsItIs(*registers, noStop);
        session.requireNoFailure(target);
        const PortTagReading tags = readPortTags(*registers, layout.variant, layout.portCount);
        session.requireNoFailure(target);

        // Keys and headers are paired by position, so the keys must follow the order of
        // vlanListHeaders and of the cells from vlanRowTexts. The port table below depends on
        // portTagHeaders and portTagRowTexts in the same way.
        ResultTable vlans{QStringLiteral("vlans"),
                          resultColumns({QStringLiteral("entry"), QStringLiteral("kind"), QStringLiteral("vlanId"),
                                         QStringLiteral("members")},
                                        vlanListHeaders()),
                          {}};
        for (const VlanEntry &entry : entries.value) {
            const QStringList row = vlanRowTexts(entry, layout.variant, layout.portCount);
            // Each string becomes a cell through the one-argument constructor, so JSON and text
            // show the same, and numbers are strings in the JSON.
            vlans.rows.append(QList<ResultCell>(row.begin(), row.end()));
        }
        ResultTable ports{QStringLiteral("ports"),
                          resultColumns({QStringLiteral("port"), QStringLiteral("tagMode"), QStringLiteral("pvid"),
                                         QStringLiteral("pvidVlanId")},
                                        portTagHeaders()),
                          {}};
        for (qsizetype u = 0; u < tags.value.size(); ++u) {
            const QStringList row = portTagRowTexts(int(u), tags.value[u]);
            QList<ResultCell> cells(row.begin(), row.end());
            // The list numbers G1 and G2 25 and 26; JSON keeps the numbers.
            cells[PortTagColumn::Port].text = portLabel(int(u));
            ports.rows.append(cells);
        }
        // The raw newline separates the two tables in the text, and the JSON writer skips it.
        session.write(Result()
                          .field(QStringLiteral("switch"), switchJson(target))
                          .table(vlans)
                          .text(QStringLiteral("\n"))
                          .table(ports));
        return 0;
    }
};

} // namespace

const Command &vlanCommand() {
    static const VlanCommand command;
    return command;
}
