#include "support/ProgramStateGuard.h"

#include "core/ConfigFiles.h"
#include "core/ProgramReset.h"
#include "core/Settings.h"

namespace {
void resetAll() {
    resetProgramState(defaultAuthKey());
    restoreBuiltInSections();
}
} // namespace

ProgramStateGuard::ProgramStateGuard() { resetAll(); }

ProgramStateGuard::~ProgramStateGuard() { resetAll(); }
