// The fixture of the bench tests under faults: the bench fixture
// (BenchTest.h), to which each test adds its fault plan (FaultBench.h).
#pragma once

#include "support/BenchTest.h"
#include "support/FaultBench.h"

namespace faultbench {
using FaultBenchTest = ::BenchTest;
} // namespace faultbench
