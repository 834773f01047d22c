#include "support/ProgramStateGuard.h"

#include "core/program/ConfigFiles.h"
#include "core/program/ProgramReset.h"
#include "core/files/Settings.h"

namespace {
void resetAll() {
    resetProgramState(defaultAuthKey());
    restoreBuiltInSections();
}
} // namespace

ProgramStateGuard::ProgramStateGuard() { resetAll(); }

ProgramStateGuard::~ProgramStateGuard() { resetAll(); }
