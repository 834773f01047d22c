#!/usr/bin/env bash
# Runs one command on a fresh test bench and removes the bench afterwards,
# also after a failure or a signal.
#
#   scripts/bench-run.sh --sim PATH_TO_kelvSim --profile NAME_OR_PATH [--sim-arg ARG]... -- COMMAND [ARGS...]
#
# COMMAND runs in a network namespace that holds only lo and the near end of
# a veth pair, with KELV_BENCH_ADAPTER (that interface), KELV_SIM_SOCKET (the
# simulator's control socket) and KELV_SIM_LOG (the simulator's output) set.
# Exits with COMMAND's status; when it fails, the end of the simulator's
# output is printed. Every invocation gets its own namespaces, so benches
# run side by side.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
sim= profile=
sim_args=()

usage() {
  sed -n '2,13p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

while [[ $# -gt 0 ]]; do
  case $1 in
    --sim) sim=${2:?}; shift 2 ;;
    --profile) profile=${2:?}; shift 2 ;;
    --sim-arg) sim_args+=("${2:?}"); shift 2 ;;
    --) shift; break ;;
    *) usage ;;
  esac
done
[[ -n $sim && -n $profile && $# -gt 0 ]] || usage

name=$(printf 'b%x%04x' $$ $((RANDOM)))
command_pid=

cleanup() {
  local status=$?
  trap - EXIT INT TERM HUP
  if [[ -n $command_pid ]] && kill -0 "$command_pid" 2>/dev/null; then
    kill -TERM "$command_pid" 2>/dev/null
    wait "$command_pid" 2>/dev/null
  fi
  if [[ $status -ne 0 && -n ${KELV_SIM_LOG:-} && -f $KELV_SIM_LOG ]]; then
    echo "---- bench-run.sh: end of kelvSim's output ($KELV_SIM_LOG) ----" >&2
    tail -n 40 "$KELV_SIM_LOG" >&2
    echo "----" >&2
  fi
  "$here/netns.sh" down "$name"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

"$here/netns.sh" sweep
# The simulator ends with this script, even if it is killed without a trap.
bench=$(KELV_SIM=$sim KELV_BENCH_OWNER=$$ "$here/netns.sh" up "$name" "$profile" --owner-pid $$ "${sim_args[@]}") || exit 1
eval "$bench"
export KELV_BENCH_ADAPTER KELV_SIM_SOCKET KELV_SIM_LOG

# In the background, so that a signal runs the trap at once.
ip netns exec "$KELV_BENCH_NETNS" "$@" &
command_pid=$!
wait "$command_pid"
status=$?
command_pid=
exit "$status"
