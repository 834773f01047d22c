// What the system tells about a network adapter beside its name: its MAC
// address and whether its link is up, read from /sys/class/net/<name>.
#pragma once

#include <QString>

struct AdapterInfo {
    QString mac;  // "52:54:00:12:34:56"; empty when unknown
    QString link; // "link up", "link down", or empty when unknown
};

// Reads <sysClassNet>/<name>/address, operstate and carrier; an adapter the
// folder does not know (a capture-only device, another system) gives an
// empty info.
AdapterInfo readAdapterInfo(const QString &name, const QString &sysClassNet = QStringLiteral("/sys/class/net"));

// "eth0 (52:54:00:12:34:56, link up)"; the bare name when nothing is known.
QString adapterDisplayText(const QString &name, const AdapterInfo &info);
