#include "core/switch/ActiveSwitch.h"

ActiveSwitchState ActiveSwitch::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void ActiveSwitch::setIdentity(const MacAddress &mac, int authKey) {
    std::lock_guard lock(mutex_);
    state_.identity = {mac, authKey};
}

void ActiveSwitch::setAuthKey(int authKey) {
    std::lock_guard lock(mutex_);
    state_.identity.authKey = authKey;
}

bool ActiveSwitch::setPortLayoutOf(const MacAddress &of, const PortLayout &layout) {
    std::lock_guard lock(mutex_);
    if (state_.identity.mac != of)
        return false;
    state_.layout = layout;
    return true;
}

void ActiveSwitch::setPortLayout(const PortLayout &layout) {
    std::lock_guard lock(mutex_);
    state_.layout = layout;
}

void ActiveSwitch::reset(int authKey) {
    std::lock_guard lock(mutex_);
    state_ = {{MacAddress{}, authKey}, PortLayout{}};
}

ActiveSwitch &activeSwitch() {
    static ActiveSwitch instance;
    return instance;
}

int userToChipPort(int u) { return PortMap::userToChip(activeSwitch().layout().variant, u); }

int chipToUserPort(int c) { return PortMap::chipToUser(activeSwitch().layout().variant, c); }
