#!/usr/bin/env bash
# Test bench of network namespaces: kelvSim serves the far end of a veth pair
# in one namespace; the near end sits alone (besides lo) in another, where
# the program under test runs. No frame can leave the bench.
#
#   scripts/netns.sh up NAME PROFILE [SIM_ARGS...]   bring a bench up, print its variables
#   scripts/netns.sh down NAME                       remove it (idempotent)
#   scripts/netns.sh sweep                           remove benches of bench-run.sh whose
#                                                    script and simulator have both ended
#
# PROFILE is a file or a name in kelvSim/profiles (demo, scale). The kelvSim
# binary is $KELV_SIM, or the first one found in build-sim/, build/.
# `up` prints shell assignments, so `eval "$(scripts/netns.sh up t1 demo)"`
# sets KELV_BENCH_NETNS, KELV_BENCH_ADAPTER, KELV_SIM_SOCKET and KELV_SIM_LOG;
# then run e.g. `ip netns exec "$KELV_BENCH_NETNS" prog`.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readonly near_mac=02:00:00:00:00:01
readonly far_mac=02:00:00:00:00:02

die() { echo "netns.sh: $*" >&2; exit 1; }

usage() {
  sed -n '2,15p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

# Names derived from NAME; interface names stay within 15 characters.
names() {
  local name=$1
  [[ $name =~ ^[A-Za-z0-9_]{1,12}$ ]] || die "bench name '$name' must be 1-12 letters, digits or _"
  test_ns=kelv-$name
  sim_ns=kelv-sim-$name
  near_if=kn-$name
  far_if=kf-$name
  work=/tmp/kelv-bench-$name
  socket=$work/sim.sock
  log=$work/sim.log
}

resolve_profile() {
  local profile=$1 ext
  if [[ -f $profile ]]; then realpath "$profile"; return; fi
  for ext in ini json; do
    if [[ -f $root/kelvSim/profiles/$profile.$ext ]]; then echo "$root/kelvSim/profiles/$profile.$ext"; return; fi
  done
  die "no profile '$profile' (neither a file nor kelvSim/profiles/$profile.ini)"
}

find_sim() {
  local candidate
  if [[ -n ${KELV_SIM:-} ]]; then
    [[ -x $KELV_SIM ]] || die "KELV_SIM=$KELV_SIM is not an executable"
    echo "$KELV_SIM"; return
  fi
  for candidate in "$root"/build-sim/kelvSim/kelvSim "$root"/build/kelvSim/kelvSim; do
    [[ -x $candidate ]] && { echo "$candidate"; return; }
  done
  die "no kelvSim binary: build it or set KELV_SIM"
}

# Only the simulator this bench started, known by its pid file.
stop_sim() {
  local pid
  [[ -f $work/sim.pid ]] || return 0
  pid=$(<"$work/sim.pid")
  if [[ -n $pid && -r /proc/$pid/cmdline ]] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "--control $socket"; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$work/sim.pid"
}

down() {
  names "$1"
  stop_sim
  ip netns del "$test_ns" 2>/dev/null || true # deleting a namespace deletes its veth end
  ip netns del "$sim_ns" 2>/dev/null || true
  ip link del "$near_if" 2>/dev/null || true
  rm -rf "$work"
}

# A bench-run.sh killed outright (SIGKILL at a test time-out) cannot clean
# up; its simulator ends by itself (--owner-pid), and this removes the rest.
# Benches without an owner file (netns.sh up by hand) are never touched.
sweep() {
  local dir owner pid
  for dir in /tmp/kelv-bench-*; do
    [[ -f $dir/owner ]] || continue
    owner=$(<"$dir/owner")
    kill -0 "$owner" 2>/dev/null && continue
    pid=$(cat "$dir/sim.pid" 2>/dev/null || true)
    [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null && continue
    down "${dir#/tmp/kelv-bench-}"
  done
}

quiet_namespace() { # no IPv6 chatter on the bench wire
  ip netns exec "$1" sh -c 'echo 1 >/proc/sys/net/ipv6/conf/all/disable_ipv6; echo 1 >/proc/sys/net/ipv6/conf/default/disable_ipv6' 2>/dev/null || true
}

up() {
  local name=$1 profile sim pid
  shift
  [[ $# -ge 1 ]] || usage
  profile=$(resolve_profile "$1")
  shift
  sim=$(find_sim)
  names "$name"
  [[ $(id -u) -eq 0 ]] || die "needs root (network namespaces)"
  if ip netns list | awk '{print $1}' | grep -qx -- "$test_ns"; then die "bench '$name' is already up (scripts/netns.sh down $name)"; fi

  trap 'down "$name"' ERR
  mkdir -p "$work"
  ip netns add "$test_ns"
  ip netns add "$sim_ns"
  quiet_namespace "$test_ns"
  quiet_namespace "$sim_ns"
  ip link add "$near_if" netns "$test_ns" address "$near_mac" type veth peer name "$far_if" netns "$sim_ns" address "$far_mac"
  ip -n "$test_ns" link set lo up
  ip -n "$test_ns" link set "$near_if" up
  ip -n "$sim_ns" link set lo up
  ip -n "$sim_ns" link set "$far_if" up

  # ip netns exec and setsid both exec, so $! is kelvSim itself.
  ip netns exec "$sim_ns" setsid "$sim" --interface "$far_if" --profile "$profile" --control "$socket" "$@" \
    </dev/null >"$log" 2>&1 &
  pid=$!
  echo "$pid" >"$work/sim.pid"
  if [[ -n ${KELV_BENCH_OWNER:-} ]]; then echo "$KELV_BENCH_OWNER" >"$work/owner"; fi

  for _ in $(seq 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "netns.sh: kelvSim exited during start-up; its output:" >&2
      cat "$log" >&2
      false
    fi
    if "$sim" --ask "$socket" ping >/dev/null 2>&1; then
      trap - ERR
      echo "KELV_BENCH_NETNS=$test_ns"
      echo "KELV_BENCH_ADAPTER=$near_if"
      echo "KELV_SIM_SOCKET=$socket"
      echo "KELV_SIM_LOG=$log"
      return 0
    fi
    sleep 0.1
  done
  echo "netns.sh: kelvSim did not answer on $socket within 10 s; its output:" >&2
  cat "$log" >&2
  false
}

[[ $# -ge 1 ]] || usage
case $1 in
  up) [[ $# -ge 3 ]] || usage; shift; up "$@" ;;
  down) [[ $# -eq 2 ]] || usage; down "$2" ;;
  sweep) sweep ;;
  *) usage ;;
esac
