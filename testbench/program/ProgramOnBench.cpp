/*
 * Brings the program's core up against the simulated switches. The start runs in a fixed order:
 * adapter, discovery, active switch, then its port layout, and it stops at the first step that
 * fails. Discovery polls the library's switch list between short waits that keep the Qt event loop
 * turning.
 */
#include "program/ProgramOnBench.h"

#include "core/base/ProgramState.h"
#include "core/switch/ActiveSwitch.h"
#include "core/switch/SwitchAccess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <cstdio>

namespace kelvtest {
namespace {

// Waits `ms`, handling the events of the thread meanwhile (a test's pages
// hand work to the UI thread).
void pause(int ms) {
    const QDeadlineTimer end(ms);
    while (!end.hasExpired()) {
        // Without an application object there are no events to handle, and the wait is a plain
        // sleep.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

} // namespace

bool openBenchAdapter(SwitchLibrary &library) {
    const std::optional<std::string> name = benchAdapterName();
    if (!name)
        return false;
    const qsizetype index = library.adapterNames().indexOf(QString::fromStdString(*name));
    // indexOf gives -1 for a name the library does not list, which fails here before an adapter is
    // opened.
    return index >= 0 && (library.isAdapterOpen() || library.openAdapter(int(index)) == AdapterOpenError::None);
}

int discoverSwitches(SwitchLibrary &library, int count, int key) {
    int known = 0;
    // At most 20 hellos with 10 waits of 50 ms after each, 20 x 10 x 50 ms = 10 s; both loops end
    // as soon as enough switches are known.
    for (int attempt = 0; attempt < 20 && known < count; ++attempt) {
        library.sendHello(key);
        for (int wait = 0; wait < 10 && known < count; ++wait) {
            pause(50);
            known = int(library.switches().size());
        }
    }
    return known;
}

SwitchIdentity identityOf(const kelvsim::SimSwitchInfo &info) {
    MacAddress mac;
    std::copy(info.mac.begin(), info.mac.end(), mac.bytes.begin());
    return {mac, info.key};
}

bool startProgram(const char *program, SwitchLibrary &library, const BenchStart &bench) {
    library.setHelloInterval(100);
    if (library.openAdapter(bench.adapter) != AdapterOpenError::None) {
        std::fprintf(stderr, "%s: setAdapter failed\n", program);
        return false;
    }
    // Fewer switches than the bench has is accepted; only none at all ends the start.
    const int known = discoverSwitches(library, int(bench.switches.size()), bench.target.key);
    if (known == 0) {
        std::fprintf(stderr, "%s: no switch discovered\n", program);
        return false;
    }
    const SwitchIdentity identity = identityOf(bench.target);
    activeSwitch().setIdentity(identity.mac, identity.authKey);
    DiscoveredSwitchCount = known;
    const RegisterResult<PortLayout> layout = readPortLayout(*library.registers(identity));
    if (!layout) {
        std::fprintf(stderr, "%s: the switch does not answer\n", program);
        return false;
    }
    activeSwitch().setPortLayout(*layout);
    return true;
}

} // namespace kelvtest
