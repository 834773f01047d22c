#include "support/Bench.h"

#include "core/base/ProgramState.h"
#include "core/switch/SwitchLibrary.h"

#include <QTest>

bool openBenchAdapter() {
    const QString bench = qEnvironmentVariable("KELV_BENCH_ADAPTER");
    if (bench.isEmpty())
        return false;
    SwitchLibrary &library = switchLibrary();
    const qsizetype index = library.adapterNames().indexOf(bench);
    return index >= 0 && (library.isAdapterOpen() || library.openAdapter(int(index)) == AdapterOpenError::None);
}

bool discoverSwitches(int count) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        switchLibrary().sendHello(LibraryDefaultAuthKey);
        int known = 0;
        for (int wait = 0; wait < 10 && known < count; ++wait) {
            QTest::qWait(50);
            known = int(switchLibrary().switches().size());
        }
        if (known >= count) {
            DiscoveredSwitchCount = known;
            return true;
        }
    }
    return false;
}
