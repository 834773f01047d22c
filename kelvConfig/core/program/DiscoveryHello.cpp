#include "core/program/DiscoveryHello.h"

#include "core/files/SwitchList.h"
#include "core/switch/ActiveSwitch.h"
#include "core/switch/SwitchLibrary.h"

void sendDiscoveryHellos(SwitchLibrary &library) {
    SwitchList::rebuildUnicastList(library);
    library.sendHello(activeSwitch().authKey());
}
