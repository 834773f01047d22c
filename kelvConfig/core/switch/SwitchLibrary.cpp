#include "core/switch/SwitchLibrary.h"

#include "core/switch/KelvLibrary.h"

#include <atomic>

namespace {
KelvLibrary g_kelvLib;
std::atomic<SwitchLibrary *> g_current{&g_kelvLib};
} // namespace

SwitchLibrary &switchLibrary() { return *g_current.load(); }

SwitchLibrary *setSwitchLibrary(SwitchLibrary *library) {
    SwitchLibrary *previous = g_current.exchange(library ? library : &g_kelvLib);
    return previous == &g_kelvLib ? nullptr : previous;
}
