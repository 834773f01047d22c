// A switch's configuration in the pages' terms, for config diff: what the
// Port Configuration, Global, QoS, VLAN and Device Features pages show of
// the registers a configuration file keeps, one setting at a time, under
// the switch's own port layout. Two views of one layout list the same
// settings in the same order, so a diff pairs them up one by one.
#pragma once

#include "core/switch/PortMap.h"
#include "core/switch/RegisterSeam.h"

#include <QList>
#include <QString>

#include <optional>

struct ShownSetting {
    QString section;         // the configuration file's section: "Port Config", "Vlan Config", ...
    QString subject;         // "port 3", "port G1", "Vlan2", "Trunk1 (port 1,2)"; empty for a switch-wide option
    std::optional<int> port; // user port number 1..26 when the subject is a port
    QString setting;         // the page's column or label: "Tx Bandwidth", "Port## (Vlan Member)", "802.1p priority"
    QString text;            // what the page shows
};

// Reads the settings of `registers` under `layout`; a reading that fails
// leaves its settings out (the caller reports the switch's failure).
QList<ShownSetting> readShownSettings(SwitchRegisters &registers, const PortLayout &layout);

struct SettingChange {
    ShownSetting setting; // its text the old one
    QString newText;
};
// The settings whose text differs between two views of one layout, in order.
QList<SettingChange> settingChanges(const QList<ShownSetting> &before, const QList<ShownSetting> &after);
