// kelvctl ports: the Port Status page's table.
#include "Command.h"
#include "CommandTexts.h"
#include "Result.h"
#include "Session.h"

#include "core/base/ListColors.h"
#include "core/status/PortStatusRows.h"

namespace {

Output::Colour colourOf(int index) {
    switch (index) {
    case ListColor::GREEN: return Output::Colour::Green;
    case ListColor::BLUE: return Output::Colour::Blue;
    default: return Output::Colour::None;
    }
}

// JSON keys of the columns, in column order.
const QStringList &portKeys() {
    static const QStringList keys{QStringLiteral("port"),        QStringLiteral("linked"),
                                  QStringLiteral("portType"),    QStringLiteral("speedDuplex"),
                                  QStringLiteral("flowControl"), QStringLiteral("txBandwidth"),
                                  QStringLiteral("rxBandwidth"), QStringLiteral("trunk")};
    return keys;
}

class PortsCommand : public Command {
public:
    PortsCommand() {
        words = {QStringLiteral("ports")};
        summary = QStringLiteral("the port status table");
        arguments = {SwitchArgument};
    }

    int run(Session &session) const override {
        const auto [target, registers, layout] = session.openNamedSwitch();
        const auto rows = readPortStatusRows(*registers, layout.portCount, layout.variant);
        session.requireNoFailure(target);

        ResultTable ports{QStringLiteral("ports"), resultColumns(portKeys(), portStatusHeaders()), {}};
        for (const PortStatusRow &row : *rows) {
            QList<ResultCell> cells;
            for (qsizetype c = 0; c < portKeys().size(); ++c) {
                const QString text = row.texts.value(c);
                const Output::Colour colour = c == LinkedColumn  ? colourOf(row.linkedColor)
                                              : c == TrunkColumn ? colourOf(row.trunkColor)
                                                                 : Output::Colour::None;
                cells.append({text, text, colour});
            }
            ports.rows.append(cells);
        }
        session.write(Result()
                          .field(QStringLiteral("switch"), switchJson(target))
                          .field(QStringLiteral("portCount"), layout.portCount)
                          .table(ports));
        return 0;
    }
};

} // namespace

const Command &portsCommand() {
    static const PortsCommand command;
    return command;
}
