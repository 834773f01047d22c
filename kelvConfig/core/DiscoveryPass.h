// One discovery pass of the Overview page, without widgets: walks the
// library's switch database, keeps the settings file's switch list in step,
// chooses the first active switch, reads each switch's system register and
// handles switches that were reset. It runs on a worker thread; the device
// list is reached only through the hooks, which the pass runs on the UI
// thread and waits for.
#pragma once

#include "core/MacAddress.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace SystemRegister {
constexpr int Address = 0x0006;
constexpr int ResetAcknowledgeBit = 0x0001; // set by us once a reset was handled
constexpr int ControllerBit = 0x0002;       // on-board controller: no reset handling
} // namespace SystemRegister

// Set by the first pass that finds a switch; never cleared while the program runs.
inline std::atomic<bool> FirstDiscoveryPassDone{false};

// Columns of the device list.
enum DeviceColumn { DeviceName = 0, DeviceMac, DeviceChip, DeviceVendor, DeviceSystemInfo, DeviceColumnCount };

struct DeviceListHooks {
    std::function<void()> clear;
    // Appends a row with the name and MAC text; returns its index.
    std::function<int(const QString &name, const QString &macText)> appendRow;
    std::function<void(int row, int column, const QString &text)> setCell;
};

struct DiscoveryPassHooks {
    DeviceListHooks deviceList;         // each run on the UI thread
    std::function<void()> afterPass;    // on the worker: the main window's selector refill
    // On the worker: shows a warning and returns once the user closed it.
    std::function<void(const QString &text, const QString &caption)> warn;
};

enum class ResetAction { None, Warn, LoadConfiguration, Acknowledge };
// What a pass does for a switch whose system register read `value`, under
// reset-event mode `mode` (0 warn, 2 load, anything else acknowledge).
ResetAction resetActionFor(int value, int mode);

// "0A:1B:2C:3D:4E:5F resetting flag is on"
QString resetWarningText(const MacAddress &mac);

// Runs one pass. A stop request ends it between switches, without the
// selector refill.
void runDiscoveryPass(const DiscoveryPassHooks &hooks, const std::atomic<bool> &stopRequested);

// Rows of the topology list from the library's link database: both MACs
// decorated with their names, ports as user port numbers under the active
// switch's port map. Looks names up only; generates and writes nothing.
QList<QStringList> readTopologyRows();
// "MAC ( name )" when the settings file names the switch, else the MAC text.
QString decoratedMacText(const QString &macText);
