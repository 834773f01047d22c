// Who a register operation goes to: a switch's MAC and the authentication
// key it expects. Taken once per operation, so no request leaves with the
// MAC of one switch and the key of another.
#pragma once

#include "core/base/MacAddress.h"

// The library's default authentication key: its first broadcast hello goes
// out with it, and every key lookup falls back to it unless the settings
// name another. The library implementation checks that both agree.
inline constexpr int LibraryDefaultAuthKey = 0x1234;

struct SwitchIdentity {
    MacAddress mac;
    int authKey = LibraryDefaultAuthKey;
    friend bool operator==(const SwitchIdentity &, const SwitchIdentity &) = default;
};
