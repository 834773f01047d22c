// The register seam on kelvLib: the only code of the program that calls the
// library's register operations.
#pragma once

#include "core/switch/RegisterSeam.h"

class LibraryRegisters : public SwitchRegisters {
public:
    using SwitchRegisters::SwitchRegisters;
    RegisterValue read(int reg) override;
    RegisterStatus write(int reg, int value) override;
};
