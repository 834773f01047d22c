#include "core/status/TopologyDot.h"

namespace {

// A DOT string: quotes and backslashes escaped, a line break as DOT's "\n".
QString quoted(const QString &text) {
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (c != QLatin1Char('\r'))
            escaped += c;
    }
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString labelOf(const TopologyDevice &device) {
    const QString mac = device.mac.text();
    return quoted(device.name.isEmpty() ? mac : device.name + QLatin1Char('\n') + mac);
}

} // namespace

QString topologyDot(const TopologyGraph &graph, const std::optional<MacAddress> &top) {
    const TopologyTree tree = topologyTree(graph, top);
    QString dot = QStringLiteral("graph topology {\n");
    for (const TopologyDevice &device : tree.devices)
        dot += QStringLiteral("  %1 [shape=%2, label=%3];\n")
                   .arg(quoted(device.mac.text()), device.isSwitch ? QStringLiteral("box") : QStringLiteral("ellipse"),
                        labelOf(device));
    for (const TopologyConnection &connection : tree.connections) {
        QString attributes = QStringLiteral("taillabel=%1, headlabel=%2")
                                 .arg(quoted(portTextAt(tree.devices[connection.upper], connection.upperPort)),
                                      quoted(portTextAt(tree.devices[connection.lower], connection.lowerPort)));
        if (connection.role != TopologyLinkRole::Tree)
            attributes += QStringLiteral(", style=dashed, color=red, constraint=false, label=%1")
                              .arg(quoted(connection.role == TopologyLinkRole::Loop ? QStringLiteral("loop")
                                                                                    : QStringLiteral("redundant")));
        dot += QStringLiteral("  %1 -- %2 [%3];\n")
                   .arg(quoted(tree.devices[connection.upper].mac.text()),
                        quoted(tree.devices[connection.lower].mac.text()), attributes);
    }
    dot += QStringLiteral("}\n");
    return dot;
}
