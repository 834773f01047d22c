#include "core/program/ProgramReset.h"

#include "core/switch/ActiveSwitch.h"
#include "core/base/ProgramState.h"
#include "core/diag/ScriptConsole.h"
#include "core/program/SwitchResets.h"

void resetProgramState(int authKey) {
    DiscoveredSwitchCount = 0;
    FirstDiscoveryPassDone = false;
    CounterPollingInterval = 20;
    ResetEventMode = 0;
    for (int u = 0; u < PortRates::Ports; ++u) {
        PortRateTable.RxRate[size_t(u)] = 0;
        PortRateTable.TxRate[size_t(u)] = 0;
    }
    DiscoveredPortMaps.clear();
    forgetPendingResets();
    activeSwitch().reset(authKey);
    scriptConsole().reset();
}
