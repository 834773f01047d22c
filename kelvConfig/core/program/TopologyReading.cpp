#include "core/program/TopologyReading.h"

#include "core/files/Settings.h"
#include "core/program/DiscoveryPass.h"
#include "core/switch/SwitchLibrary.h"

#include <QSet>

TopologyGraph readTopologyGraph(SwitchLibrary &library) {
    TopologyGraph graph;
    for (const DiscoveredSwitch &found : library.switches())
        graph.switches.append(found.mac);
    for (const DiscoveredLink &link : library.links())
        graph.links.append(
            {link.down, userPortNumber(link.down, link.downPort), link.up, userPortNumber(link.up, link.upPort)});

    const IniFile::Snapshot settings = settingsFile().snapshot(); // one look at the file for every device
    QSet<MacAddress> looked;                                      // each device once, however many links it heads
    const auto addName = [&](const MacAddress &mac) {
        if (looked.contains(mac))
            return;
        looked.insert(mac);
        const QString macText = mac.text();
        const QString name = switchName(macText, settings);
        if (name != Ini::NoName)
            graph.names.insert(macText, name);
    };
    for (const MacAddress &mac : graph.switches)
        addName(mac);
    for (const TopologyLink &link : graph.links) {
        addName(link.down);
        addName(link.up);
    }
    return graph;
}
