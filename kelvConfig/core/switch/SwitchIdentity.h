// Who a register operation goes to: a switch's MAC and the authentication
// key it expects. Taken once per operation, so no request leaves with the
// MAC of one switch and the key of another.
#pragma once

#include "core/base/MacAddress.h"

#include <kelvLib.h>

struct SwitchIdentity {
    MacAddress mac;
    int authKey = KELV_DEFAULT_AUTH_KEY;
    friend bool operator==(const SwitchIdentity &, const SwitchIdentity &) = default;
};
