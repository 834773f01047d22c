// One discovery pass of the Overview page, without widgets: walks the
// switches the library discovered, keeps the settings file's switch list in
// step, chooses the first active switch, reads each switch's system register
// and port layout, and handles switches that were reset (SwitchResets.h
// decides what a reset does and shows). It runs on a worker
// thread and reaches the device list only through its hooks, which hand
// whole rows to the UI thread, as few times as the order of events allows:
// the rows found so far go over before a reset warning is shown, at the end
// of the pass, and every RowBatchInterval while switches are slow to answer.
#pragma once

#include "core/files/IniFile.h"
#include "core/base/MacAddress.h"
#include "core/program/SwitchResets.h"
#include "core/switch/SwitchLibrary.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

// Columns of the device list.
enum DeviceColumn { DeviceName = 0, DeviceMac, DeviceChip, DeviceVendor, DeviceSystemInfo, DeviceColumnCount };

// One row of the device list, one text per column; the system info stays
// empty for a switch that did not answer. The age is how long ago the
// switch last answered a hello (the list's "Last seen"); resetPending: the
// switch was reset and the reset is not handled yet. The MAC and the system
// register's value are kept as values too.
struct DeviceRow : QStringList {
    int age = 0;
    bool resetPending = false;
    MacAddress mac;
    std::optional<int> system; // none when the switch did not answer
};

// "12 s ago", "3 min ago", "2 h ago": an age as "Last seen" shows it.
QString lastSeenText(int ageSeconds);

// What a whole pass found: the switches listed and those whose system
// register did not answer.
struct DiscoveryPassSummary {
    int switches = 0;
    int silent = 0;
};

struct DiscoveryPassHooks {
    std::function<void()> clear;                               // run on the UI thread
    std::function<void(const QList<DeviceRow> &rows)> addRows; // run on the UI thread, rows in order
    // On the worker: the reset warning and the other reports of a reset
    // (its beforeWarning is the pass's own).
    ResetHooks reset;
    // Optional, run on the UI thread: the reset of a switch already listed
    // was handled after the user answered its warning.
    std::function<void(const MacAddress &mac)> resetHandled;
    std::function<void()> afterPass; // on the worker: the main window's selector refill
    // Optional, run on the UI thread: how many of all switches were read so
    // far (with each hand-over of rows, or every batch interval while a switch
    // is slow), and once a pass that was not stopped ends.
    std::function<void(int done, int total)> progress;
    std::function<void(const DiscoveryPassSummary &summary)> summary;
};

// Rows waiting longer than this go to the list even while the pass goes on.
constexpr int RowBatchIntervalMs = 200;

// Runs one pass. A stop request ends it between switches, without the
// selector refill (the rows found so far are still shown).
void runDiscoveryPass(const DiscoveryPassHooks &hooks, const std::atomic<bool> &stopRequested,
                      SwitchLibrary &library = switchLibrary());

// Rows of the topology list from the library's link database: both MACs
// decorated with their names, each port as a user port number under the
// port map of the switch it belongs to (chip port + 1 for a switch whose
// layout no pass could read). Looks names up only; writes nothing.
// With `gigabitNames`, a switch's ports 25 and 26 read "G1" and "G2" (the
// Overview's list shows them as numbers).
QList<QStringList> readTopologyRows(bool gigabitNames = false, SwitchLibrary &library = switchLibrary());
// The user port number shown for a chip port of a device: under the port map
// a pass read for it, else chip port + 1 (a neighbour, a silent switch).
int userPortNumber(const MacAddress &mac, int chipPort);
// "MAC ( name )" when the settings file names the switch, else the MAC text.
QString decoratedMacText(const QString &macText, const IniFile::Snapshot &settings);
