#!/usr/bin/env bash
# Builds in Release and runs the benchmarks on test benches: against the
# simulated `scale` network (128 switches) the library's register round trips
# and the program's discovery pass; against `demo` the program's page
# operations (Port Configuration, Port Status, Save configuration), the VLAN
# list refresh and Save Vlan, the MIB counter polling pass and a script of
# 1,000 lines run by the script console; against `scale` kelvctl config save
# --all, and kelv_exporter holding the 128 switches while /probe is asked.
# Prints figures; needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $(id -u) -ne 0 ]]; then
  echo "bench.sh: run as root (sudo scripts/bench.sh): the bench uses network namespaces" >&2
  exit 1
fi
bash scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j "$(nproc)" --target kelvBench kelvDiscoveryBench kelvPageBench kelvVlanBench \
  kelvCounterBench kelvScriptBench kelvctlBench kelvExporterBench kelv_exporter kelvSim
sim=build-release/kelvSim/kelvSim
run() { # profile, benchmark
  echo
  scripts/bench-run.sh --sim $sim --profile "$1" -- "build-release/bench/$2"
}
run scale kelvBench
run scale kelvDiscoveryBench
run demo kelvPageBench
run demo kelvVlanBench
run demo kelvCounterBench
run scale kelvctlBench
run demo kelvScriptBench
run scale kelvExporterBench
