#!/usr/bin/env bash
# A long run of the program's core under ThreadSanitizer against the
# simulated `scale` network (128 switches) with faults: 5 % of the get and
# set requests lost, of the replies drop 5 %, duplicate 5 %, late and
# malformed 1 %, all from a seeded dice. Refreshes and Updates of the pages
# run on it; the figures at the end say what share showed true values and
# how many writes were reported done that the switch does not hold.
#
#   scripts/soak.sh [--minutes N] [--seed S]     (default 60 minutes, a new seed)
#
# Builds build-soak/ (RelWithDebInfo, -DKELV_SANITIZE=thread, only kelvSoak
# and kelvSim), runs bench/kelvSoak.cpp on a test bench and prints its line
# per minute, its memory series, figures and verdict, then every
# ThreadSanitizer report. Exits non-zero on a race, a wrong value, a write
# reported done that the switch does not hold or memory growth. The seed is
# printed; the same seed replays the same faults. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=60
seed=
while [[ $# -gt 0 ]]; do
  case $1 in
    --minutes) minutes=${2:?}; shift 2 ;;
    --seed) seed=${2:?}; shift 2 ;;
    *) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done
[[ $minutes =~ ^[0-9]+$ && $minutes -ge 1 ]] || { echo "soak.sh: --minutes takes a whole number >= 1" >&2; exit 2; }
seed=${seed:-$(( ($(date +%s) ^ RANDOM) % 1000000 + 1 ))}
[[ $seed =~ ^[0-9]+$ ]] || { echo "soak.sh: --seed takes a number" >&2; exit 2; }
if [[ $(id -u) -ne 0 ]]; then
  echo "soak.sh: run as root: the bench uses network namespaces" >&2
  exit 1
fi

echo "soak.sh: $minutes minutes, seed $seed (replay: scripts/soak.sh --minutes $minutes --seed $seed)"

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# The GUI stays on: the program's core is built only with it.
cmake -S . -B build-soak -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELV_SANITIZE=thread -DKELV_BUILD_GUI=ON \
  "${launcher[@]}" >/dev/null
cmake --build build-soak -j "$(nproc)" --target kelvSoak kelvSim

out=build-soak/soak-$(date -u +%Y%m%dT%H%M%SZ)
mkdir -p "$out"
out=$(realpath "$out")
# Both the soak and the simulator (built alike) write their reports here,
# one file per process: tsan.PID.
export TSAN_OPTIONS="halt_on_error=0 exitcode=0 second_deadlock_stack=1 history_size=4 log_path=$out/tsan"

status=0
scripts/bench-run.sh --sim build-soak/kelvSim/kelvSim --profile scale \
  --sim-arg --seed --sim-arg "$seed" \
  --sim-arg --fault --sim-arg drop=5 --sim-arg --fault --sim-arg duplicate=5 \
  --sim-arg --fault --sim-arg late=1 --sim-arg --fault --sim-arg malformed=1 \
  --sim-arg --fault --sim-arg drop_request=5 \
  -- build-soak/bench/kelvSoak --minutes "$minutes" --seed "$seed" 2>&1 | tee "$out/soak.log" || status=$?

reports=0
shopt -s nullglob
for file in "$out"/tsan.*; do
  n=$(grep -c '^WARNING: ThreadSanitizer' "$file" || true)
  reports=$((reports + n))
  echo
  echo "==== $file: $n report(s) ===="
  cat "$file"
done
echo
echo "soak.sh: ThreadSanitizer reports: $reports; kelvSoak exit status: $status; seed $seed; log in $out"
if [[ $reports -gt 0 ]]; then
  echo "soak.sh: FAIL (races)"
  exit 1
fi
if [[ $status -ne 0 ]]; then
  echo "soak.sh: FAIL"
  exit "$status"
fi
echo "soak.sh: PASS"
