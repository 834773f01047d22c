#!/usr/bin/env bash
# Builds in Release and runs the benchmarks on test benches: against the
# simulated `scale` network (128 switches) the library's register round trips
# and the program's discovery pass; against `demo` the program's page
# operations (Port Configuration, Port Status, Save configuration) without
# faults and under the soak's fault plan, and the time of a read that lost
# its first reply, the VLAN list refresh and Save Vlan, the MIB counter
# polling pass and a script of 1,000 lines run by the script console;
# against `scale` kelvctl config save --all, and kelv_exporter holding the
# 128 switches while /probe is asked. Prints figures; needs root.
#
#   scripts/bench.sh [--baseline REV] [--cpu N]
#
# --baseline REV also builds the page and VLAN benchmarks of revision REV
# (from `git archive`, in build-baseline/) and prints their fault-free page
# figures beside this tree's, with the ratio.
# --cpu N runs every benchmark and its simulator on CPU N alone.
# The end of the run shows the wire-speed figures side by side with their
# anchors: a read beside a bare exchange, the discovery pass per switch
# beside its reads (the first pass as the main window shows it also as the
# median of five fresh processes), the saves beside their reads.
set -euo pipefail
cd "$(dirname "$0")/.."
baseline=
pin=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --baseline) baseline=${2:?}; shift 2 ;;
    --cpu) pin=(taskset -c "${2:?}"); shift 2 ;;
    *) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done
if [[ $(id -u) -ne 0 ]]; then
  echo "bench.sh: run as root (sudo scripts/bench.sh): the bench uses network namespaces" >&2
  exit 1
fi
bash scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j "$(nproc)" --target kelvBench kelvDiscoveryBench kelvPageBench kelvVlanBench \
  kelvCounterBench kelvScriptBench kelvctlBench kelvExporterBench kelv_exporter kelvSim
if [[ -n $baseline ]]; then
  rev=$(git rev-parse --short "$baseline^{commit}")
  rm -rf build-baseline/src
  mkdir -p build-baseline/src
  git archive "$rev" | tar -x -C build-baseline/src
  cmake -S build-baseline/src -B build-baseline/build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build-baseline/build -j "$(nproc)" --target kelvPageBench kelvVlanBench
fi
sim=build-release/kelvSim/kelvSim
figures=$(mktemp -d)
run() { # profile, benchmark, [its arguments]
  echo
  "${pin[@]}" scripts/bench-run.sh --sim $sim --profile "$1" -- "build-release/bench/$2" "${@:3}" | tee "$figures/$2${3:-}"
}
# The median of each page operation: "NAME  MS ms ..." lines of kelvPageBench and kelvVlanBench.
page_figures() {
  grep -h -E '^(Port Configuration refresh|Port Status refresh|Save configuration|VLAN list refresh|Save Vlan)' "$@" |
    sed -E 's/^([A-Za-z][^0-9]*[^ ]) +([0-9.]+) ms.*/\1|\2/'
}
run scale kelvBench
run scale kelvDiscoveryBench
run scale kelvDiscoveryBench --as-tabs
# A process passes first only once, so that figure is one sample: four more
# fresh processes show its spread, and the summary gives the median of five.
for i in 1 2 3 4; do
  "${pin[@]}" scripts/bench-run.sh --sim $sim --profile scale -- build-release/bench/kelvDiscoveryBench --as-tabs \
    >"$figures/first-pass.$i"
done
pages=$(mktemp)
trap 'rm -rf "$pages" "$pages".* "$figures"' EXIT
run demo kelvPageBench | tee "$pages"
run demo kelvVlanBench | tee "$pages.vlan"
if [[ -n $baseline ]]; then
  for bench in kelvPageBench kelvVlanBench; do
    echo
    echo "$bench of $rev (before this tree's changes), on the same simulator:"
    "${pin[@]}" scripts/bench-run.sh --sim $sim --profile demo -- "build-baseline/build/bench/$bench" | tee -a "$pages.base"
  done
  echo
  echo "page operations without faults, this tree beside $rev (target: ratio <= 1.10):"
  join -t'|' <(page_figures "$pages" "$pages.vlan" | sort) <(page_figures "$pages.base" | sort) |
    awk -F'|' -v rev="$rev" '{ printf "  %-35s now %8.2f ms   %s %8.2f ms   ratio %5.2f\n", $1, $2, rev, $3, $2 / $3 }'
fi
run demo kelvCounterBench
run scale kelvctlBench
run demo kelvScriptBench
run scale kelvExporterBench

echo
echo "at the speed of the wire, side by side${pin:+ (on one CPU)}:"
grep -h -E '^(bare AF_PACKET get, sequential|bare get, yield|library get, sequential|latency ratio|  of it the yield|  the library beside)' "$figures/kelvBench"
grep -h -E '^(program time|  of which|target: program time)' "$figures/kelvDiscoveryBench"
grep -h -E '^program time' "$figures/kelvDiscoveryBench--as-tabs"
grep -h -E '^program time, Overview tab, first pass' "$figures/kelvDiscoveryBench--as-tabs" "$figures"/first-pass.* |
  sed -E 's/.*first pass +([0-9.]+) ms per switch.*/\1/' | sort -n |
  awk '{ v[NR] = $1; all = all " " $1 } END { if (NR) printf "program time, Overview tab, first pass in %d fresh processes:%s ms per switch, median %s (target <= 0.100)\n", NR, all, v[int((NR + 1) / 2)] }'
grep -h -E '^Save configuration beside its reads' "$figures/kelvPageBench"
grep -h -E '^config save --all beside its reads' "$figures/kelvctlBench"
