#include "core/status/PortStatusRows.h"

#include "core/status/PortStates.h"

#include "core/switch/PortRegisterModel.h"
#include "core/base/ListColors.h"
#include "core/switch/PortMap.h"

const QStringList &portStatusHeaders() {
    static const QStringList headers{QStringLiteral("Port"),         QStringLiteral("Linked"),
                                     QStringLiteral("Port Type"),    QStringLiteral("Speed Duplex"),
                                     QStringLiteral("Flow Control"), QStringLiteral("Tx Bandwidth"),
                                     QStringLiteral("Rx Bandwidth"), QStringLiteral("Trunk Setting")};
    return headers;
}

const QList<int> &portStatusWidthPercents() {
    static const QList<int> percents{6, 8, 15, 14, 14, 14, 14, 15};
    return percents;
}

RegisterResult<QList<PortStatusRow>> readPortStatusRows(SwitchRegisters &registers, int portCount, int variant) {
    const RegisterResult<QList<PortState>> states = readPortStates(registers, portCount, variant);
    if (!states)
        return states.error();
    QList<PortStatusRow> rows;
    for (qsizetype u = 0; u < states->size(); ++u) {
        const PortState &port = states->at(u);
        PortStatusRow row;
        row.texts = {portLabel(int(u)),
                     port.status.linkUp ? QStringLiteral("Up") : QStringLiteral("Down"),
                     portTypeText(port.portType),
                     speedDuplexText(port.status.speedCode, port.status.fullDuplex),
                     port.status.flowControl ? QStringLiteral("enable") : QStringLiteral("disable"),
                     bandwidthText(port.bandwidth.tx),
                     bandwidthText(port.bandwidth.rx),
                     trunkText(port.trunk)};
        row.linkedColor = port.status.linkUp ? ListColor::GREEN : ListColor::DEF_TEXT;
        row.trunkColor = port.trunk ? ListColor::BLUE : ListColor::DEF_TEXT;
        rows.append(row);
    }
    return rows;
}
