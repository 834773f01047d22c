#include "core/switch/SwitchLibrary.h"

#include "core/switch/KelvLibrary.h"

#include <atomic>

namespace {
KelvLibrary g_kelvLib;
std::atomic<SwitchLibrary *> g_current{&g_kelvLib};
} // namespace

QString captureGroupAdvice(const QString &program) {
    return QStringLiteral("an installed %1 has it for the members of the group %2: join it with "
                          "\"sudo adduser $USER %2\", then log out and in")
        .arg(program, CaptureGroup);
}

SwitchLibrary &switchLibrary() { return *g_current.load(); }

// Declared with the register seam, which its callers use; defined here so
// that the seam itself does not depend on the library.
std::unique_ptr<SwitchRegisters> switchRegisters(const SwitchIdentity &identity) {
    return switchLibrary().registers(identity);
}

SwitchLibrary *setSwitchLibrary(SwitchLibrary *library) {
    SwitchLibrary *previous = g_current.exchange(library ? library : &g_kelvLib);
    return previous == &g_kelvLib ? nullptr : previous;
}
