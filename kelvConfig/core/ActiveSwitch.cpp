/*
 * The MAC and key of the current switch sit behind one mutex, its port layout in two atomics
 * outside it. The register helpers copy the identity, release the lock and only then call kelvLib,
 * so a slow register operation does not block setIdentity().
 */
#include "core/ActiveSwitch.h"

#include "core/PortMap.h"
#include "core/ProgramState.h"

#include <kelvLib.h>

SwitchIdentity ActiveSwitch::identity() const {
    std::lock_guard lock(mutex_);
    return identity_;
}

void ActiveSwitch::setIdentity(const MacAddress &mac, int authKey) {
    std::lock_guard lock(mutex_);
    identity_ = {mac, authKey};
}

void ActiveSwitch::setAuthKey(int authKey) {
    std::lock_guard lock(mutex_);
    identity_.authKey = authKey;
}

void ActiveSwitch::setPortLayout(int variant, int portCount) {
    variant_.store(variant);
    portCount_.store(portCount);
}

int ActiveSwitch::getRegister(int reg, int *value) const {
    SwitchIdentity id = identity();
    return opGetSwitchRegister(id.mac.data(), id.authKey, reg, value);
}

int ActiveSwitch::setRegister(int reg, int value) const {
    SwitchIdentity id = identity();
    return opSetSwitchRegister(id.mac.data(), id.authKey, reg, value);
}

void ActiveSwitch::reset(int authKey) {
    setIdentity(MacAddress{}, authKey);
    setPortLayout(0, 0);
}

ActiveSwitch &activeSwitch() {
    // Built on the first call; the language makes that construction happen once even when several
    // threads arrive together.
    static ActiveSwitch instance;
    return instance;
}

bool ReadPortMapVariant() {
    if (DiscoveredSwitchCount.load() == 0)
        return false;
    int value = 0;
    // A nonzero result is a failed read; returning here keeps the initial 0 in value from being
    // decoded as a layout.
    if (activeSwitch().getRegister(0x0206, &value) != 0)
        return false;
    PortLayout layout = PortLayout::fromRegister(value);
    activeSwitch().setPortLayout(layout.variant, layout.portCount);
    return true;
}
