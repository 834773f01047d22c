#include "SegmentDiscovery.h"

#include "Inputs.h"

#include "core/base/Clock.h"
#include "core/base/ProgramState.h"
#include "core/files/Settings.h"
#include "core/program/DiscoveryHello.h"
#include "core/program/DiscoveryPass.h"
#include "core/switch/SwitchLibrary.h"

#include <set>

QList<KnownSwitch> knownSwitches() {
    const IniFile::Snapshot settings = settingsFile().snapshot();
    QList<KnownSwitch> known;
    for (const DiscoveredSwitch &sw : switchLibrary().switches())
        known.append(
            {sw.mac, settingsNameOf(sw.mac, settings), sw.chipId, sw.vendorId, authKeyOf(sw.mac.text(), settings)});
    return known;
}

SegmentDiscovery::SegmentDiscovery(SwitchPoller &poller, std::chrono::milliseconds interval,
                                   std::chrono::milliseconds replyWait)
    : poller_(poller), interval_(interval), replyWait_(replyWait) {}

SegmentDiscovery::~SegmentDiscovery() { stop(); }

void SegmentDiscovery::start() {
    thread_ = std::thread([this] { run(); });
}

void SegmentDiscovery::stop() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void SegmentDiscovery::run() {
    // A reset is reported, not handled: acknowledging it or loading a
    // configuration belongs to whoever manages that switch.
    ResetEventMode = 0;
    DiscoveryPassHooks hooks;
    hooks.clear = [] {};
    hooks.addRows = [](const QList<DeviceRow> &) {};
    // No one answers a reset warning here: the reset is left as it is.
    hooks.afterPass = [] {};
    std::set<std::array<unsigned char, 6>> seen;
    while (!stop_) {
        sendDiscoveryHellos();
        if (!programClock().wait(replyWait_, QStringLiteral("hello replies"), &stop_))
            break;
        runDiscoveryPass(hooks, stop_);
        ++passes_;
        const QList<KnownSwitch> known = knownSwitches();
        for (const KnownSwitch &sw : known)
            seen.insert(sw.mac.bytes);
        seen_ = seen.size();
        poller_.updateSwitches(known);
        if (!programClock().wait(interval_, QStringLiteral("the next discovery pass"), &stop_))
            break;
    }
}
