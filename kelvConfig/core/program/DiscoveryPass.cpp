#include "core/program/DiscoveryPass.h"

#include "core/base/NumberText.h"
#include "core/switch/ActiveSwitch.h"
#include "core/base/Clock.h"
#include "core/switch/PortMap.h"
#include "core/switch/PortRegisterModel.h"
#include "core/base/ProgramState.h"
#include "core/switch/RegisterSeam.h"
#include "core/files/Settings.h"
#include "core/switch/SwitchAccess.h"
#include "core/switch/SwitchLibrary.h"
#include "core/files/SwitchList.h"
#include "core/base/UiThread.h"

#include <QHash>
#include <QSet>

#include <optional>
#include <utility>

namespace {

// Rows found but not yet in the list.
class RowBatch {
public:
    explicit RowBatch(const DiscoveryPassHooks &hooks) : hooks_(hooks), lastFlush_(programClock().now()) {}
    void add(DeviceRow row) {
        rows_.append(std::move(row));
        flushIfDue();
    }
    // How far the pass is; told with the next hand-over of rows, or on its
    // own once a batch interval passed without one (a slow switch).
    void progress(int done, int total) {
        progress_ = {done, total};
        flushIfDue();
    }
    void flush() {
        if (!rows_.isEmpty() || progress_)
            runOnUiThread([this] {
                if (progress_ && hooks_.progress)
                    hooks_.progress(progress_->first, progress_->second);
                if (!rows_.isEmpty())
                    hooks_.addRows(rows_);
            });
        rows_.clear();
        progress_.reset();
        lastFlush_ = programClock().now();
    }

private:
    void flushIfDue() {
        if (programClock().now() - lastFlush_ >= std::chrono::milliseconds(RowBatchIntervalMs))
            flush();
    }

    const DiscoveryPassHooks &hooks_;
    QList<DeviceRow> rows_;
    std::optional<std::pair<int, int>> progress_;
    Clock::TimePoint lastFlush_;
};

// Handles the switch's reset before its row is listed, so that the row shows
// what is left of it; a warning lists the row first, and a reset handled
// after it takes the row's mark away.
void handleResetAndList(const DiscoveryPassHooks &hooks, RowBatch &rows, SwitchRegisters &registers, int value,
                        DeviceRow row, SwitchLibrary &library) {
    bool listed = false;
    ResetHooks reset = hooks.reset;
    reset.beforeWarning = [&] {
        DeviceRow shown = row;
        shown.resetPending = true;
        rows.add(std::move(shown));
        rows.flush(); // the switch's row is on screen while its warning is
        listed = true;
    };
    const bool pending = handleSystemValue(registers, value, ResetEventMode.load(), reset, library);
    if (!listed) {
        row.resetPending = pending;
        rows.add(std::move(row));
    } else if (!pending && hooks.resetHandled) {
        runOnUiThread([&] { hooks.resetHandled(registers.mac()); });
    }
}

} // namespace

void runDiscoveryPass(const DiscoveryPassHooks &hooks, const std::atomic<bool> &stopRequested, SwitchLibrary &library) {
    const QList<DiscoveredSwitch> found = library.switches();
    DiscoveredSwitchCount = int(found.size());
    runOnUiThread([&] { hooks.clear(); });

    // The settings are read once per pass, and what the pass adds to them
    // (new switches in the list, names for unnamed ones) is written in one
    // rewrite: the file ends as writing key by key would leave it. The
    // hellos alone tell what that is, so it is written before the reads:
    // its wait for the disk then falls while the lists are first painted,
    // not after the last read, and a name is on the disk before its row is
    // on screen to be renamed.
    const IniFile settings = settingsFile();
    const IniFile::Snapshot known = settings.snapshot();
    QStringList seen, names;
    QList<IniFile::Entry> additions;
    for (qsizetype i = 0; i < found.size(); ++i) {
        seen.append(found[i].mac.text());
        names.append(switchName(seen.last(), known));
        if (names.last() == Ini::NoName) {
            names.last() = generatedSwitchName(int(i) + 1);
            additions.append({Ini::System, seen.last(), names.last()});
        }
    }
    additions = SwitchList::appendMissingEntries(known, seen) + additions;
    if (!additions.isEmpty())
        settings.writeStrings(additions);

    RowBatch rows(hooks);
    DiscoveryPassSummary summary{int(found.size()), 0};
    for (qsizetype i = 0; i < found.size() && !stopRequested; ++i) {
        rows.progress(int(i), int(found.size()));
        const DiscoveredSwitch &entry = found[i];
        const QString &macText = seen[i];
        DeviceRow row{{names[i], macText, hexNumberText(entry.chipId), hexNumberText(entry.vendorId), QString()},
                      entry.age,
                      false,
                      entry.mac,
                      {}};

        const SwitchIdentity identity{entry.mac, authKeyOf(macText, known)};
        if (i == 0 && !FirstDiscoveryPassDone) {
            FirstDiscoveryPassDone = true;
            activeSwitch().setIdentity(identity.mac, identity.authKey);
        }

        const auto registers = library.registers(identity);
        const RegisterValue system = registers->read(SystemRegister::Address);
        if (!system) {
            // No layout and no reset handling for a switch that does not
            // answer; a reset not handled yet stays marked.
            row.resetPending = isResetPending(entry.mac);
            rows.add(std::move(row));
            ++summary.silent;
            continue;
        }
        row[DeviceSystemInfo] = hexNumberText(*system);
        row.system = *system;
        if (const RegisterResult<PortLayout> layout = readPortLayout(*registers))
            DiscoveredPortMaps.store(entry.mac, layout->variant);
        handleResetAndList(hooks, rows, *registers, *system, std::move(row), library);
    }
    rows.flush();
    if (stopRequested)
        return;
    if (hooks.summary)
        runOnUiThread([&] { hooks.summary(summary); });
    if (hooks.afterPass)
        hooks.afterPass();
}

QString decoratedMacText(const QString &macText, const IniFile::Snapshot &settings) {
    const QString name = switchName(macText, settings);
    return name == Ini::NoName ? macText : macText + QStringLiteral(" ( ") + name + QStringLiteral(" )");
}

int userPortNumber(const MacAddress &mac, int chipPort) {
    const std::optional<int> variant = DiscoveredPortMaps.variantOf(mac);
    return (variant ? PortMap::chipToUser(*variant, chipPort) : chipPort) + 1;
}

QString lastSeenText(int ageSeconds) {
    if (ageSeconds < 60)
        return QStringLiteral("%1 s ago").arg(ageSeconds);
    if (ageSeconds < 3600)
        return QStringLiteral("%1 min ago").arg(ageSeconds / 60);
    return QStringLiteral("%1 h ago").arg(ageSeconds / 3600);
}

QList<QStringList> readTopologyRows(bool gigabitNames, SwitchLibrary &library) {
    const IniFile::Snapshot names = settingsFile().snapshot(); // one look at the file for every link
    QSet<MacAddress> switches;
    if (gigabitNames)
        for (const DiscoveredSwitch &found : library.switches())
            switches.insert(found.mac);
    // Each device heads many links: its text is made once.
    QHash<MacAddress, QString> decorated;
    const auto macText = [&](const MacAddress &mac) -> const QString & {
        auto known = decorated.constFind(mac);
        if (known == decorated.constEnd())
            known = decorated.insert(mac, decoratedMacText(mac.text(), names));
        return *known;
    };
    const auto portText = [&](const MacAddress &mac, int chipPort) {
        const int number = userPortNumber(mac, chipPort);
        return switches.contains(mac) ? portNumberLabel(number) : QString::number(number);
    };
    QList<QStringList> rows;
    const QList<DiscoveredLink> links = library.links();
    rows.reserve(links.size());
    for (const DiscoveredLink &link : links)
        rows.append({macText(link.down), portText(link.down, link.downPort), QStringLiteral("-->"), macText(link.up),
                     portText(link.up, link.upPort)});
    return rows;
}
