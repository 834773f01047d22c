#include "support/Bench.h"

#include "core/base/ProgramState.h"
#include "dialogs/selectAdapter.h"

#include <kelvLib.h>

#include <QTest>

bool openBenchAdapter() {
    const QString bench = qEnvironmentVariable("KELV_BENCH_ADAPTER");
    if (bench.isEmpty())
        return false;
    const qsizetype index = libraryAdapterNames().indexOf(bench);
    return index >= 0 && (isDriveInit() || setAdapter(int(index)) == 0);
}

bool discoverSwitches(int count) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        packetConstructorHello(KELV_DEFAULT_AUTH_KEY);
        int known = 0;
        for (int wait = 0; wait < 10 && known < count; ++wait) {
            QTest::qWait(50);
            switchDatabaseGetTotalNumber(&known);
        }
        if (known >= count) {
            DiscoveredSwitchCount = known;
            return true;
        }
    }
    return false;
}
