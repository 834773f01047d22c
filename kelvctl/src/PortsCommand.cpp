// kelvctl ports: the Port Status page's table.
#include "Commands.h"
#include "Session.h"

#include "core/base/ListColors.h"
#include "core/status/PortStatusRows.h"
#include "core/switch/SwitchAccess.h"

#include <QJsonArray>
#include <QJsonDocument>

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

} // namespace

int runPorts(Session &session) {
    const SwitchTarget target = session.namedSwitch();
    session.openAdapter();
    const auto registers = session.registersOf(target.mac);
    const RegisterResult<PortLayout> layout = readPortLayout(*registers);
    session.requireNoFailure(target);
    const auto rows = readPortStatusRows(*registers, layout->portCount, layout->variant);
    session.requireNoFailure(target);

    Output &output = session.output();
    if (session.invocation().json) {
        QJsonArray ports;
        for (const PortStatusRow &row : *rows) {
            QJsonObject port;
            for (qsizetype c = 0; c < portKeys().size(); ++c)
                port.insert(portKeys()[c], row.texts.value(c));
            ports.append(port);
        }
        output.writeJson(QJsonDocument(QJsonObject{{QStringLiteral("switch"), switchJson(target)},
                                                   {QStringLiteral("portCount"), layout->portCount},
                                                   {QStringLiteral("ports"), ports}}));
        return 0;
    }
    QList<QStringList> texts;
    for (const PortStatusRow &row : *rows)
        texts.append(row.texts);
    output.write(textTable(portStatusHeaders(), texts, output, [&](int row, int column) {
        if (column == LinkedColumn)
            return colourOf(rows->at(row).linkedColor);
        if (column == TrunkColumn)
            return colourOf(rows->at(row).trunkColor);
        return Output::Colour::None;
    }));
    return 0;
}
