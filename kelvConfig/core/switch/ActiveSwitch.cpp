#include "core/switch/ActiveSwitch.h"

#include "core/switch/PortMap.h"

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

void ActiveSwitch::reset(int authKey) {
    setIdentity(MacAddress{}, authKey);
    setPortLayout(0, 0);
}

ActiveSwitch &activeSwitch() {
    static ActiveSwitch instance;
    return instance;
}

int userToChipPort(int u) { return PortMap::userToChip(activeSwitch().portMapVariant(), u); }

int chipToUserPort(int c) { return PortMap::chipToUser(activeSwitch().portMapVariant(), c); }
