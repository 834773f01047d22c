#!/usr/bin/env bash
# Builds in Release and runs the register benchmark on a test bench against
# the simulated `scale` network (128 switches), then the page benchmark
# (the program's core over the library) against the `demo` network.
# Prints figures; needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $(id -u) -ne 0 ]]; then
  echo "bench.sh: run as root (sudo scripts/bench.sh): the bench uses network namespaces" >&2
  exit 1
fi
bash scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELV_BUILD_GUI=OFF >/dev/null
cmake --build build-release -j "$(nproc)" --target kelvBench kelvSim
scripts/bench-run.sh --sim build-release/kelvSim/kelvSim --profile scale -- build-release/bench/kelvBench

# The page benchmark links the program's core (Qt), so it has a build of its own.
echo
cmake -S . -B build-release-pages -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release-pages -j "$(nproc)" --target kelvPageBench kelvSim
exec scripts/bench-run.sh --sim build-release-pages/kelvSim/kelvSim --profile demo -- build-release-pages/bench/kelvPageBench
