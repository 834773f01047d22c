#!/usr/bin/env bash
# Runs kelvConfig against a simulated network of three switches.
#
#   sudo scripts/demo.sh                   the demo
#   sudo scripts/demo.sh restart SWITCH    from a second terminal while the demo
#                                          runs: restarts one simulated switch
#                                          (core, access or edge), so the next
#                                          Update on the Overview shows how a
#                                          reset switch is handled
#
# Installs what is missing, builds kelvConfig and kelvSim, brings up the
# simulated `demo` network on a veth pair and starts kelvConfig inside a
# network namespace that holds only that adapter (and lo), so the demo never
# sends a frame on a real network. Choose the adapter offered (kn-...) and
# the switches appear. Everything is removed again when kelvConfig ends.
#
# Needs root (network namespaces, raw sockets) and a display (X11, or
# Wayland with XWayland). The build goes to build/ (override with
# KELV_DEMO_BUILD=dir); kelvConfig runs in <build>/demo, which keeps its
# settings file and configuration files between runs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

die() { echo "demo.sh: $*" >&2; exit 1; }

[[ $(id -u) -eq 0 ]] ||
  die "needs root: it creates network namespaces and opens raw sockets. Run: sudo scripts/demo.sh"

build=${KELV_DEMO_BUILD:-build}
[[ $build = /* ]] || build=$root/$build
workdir=$build/demo
# The running demo's simulator control socket, linked here by the demo itself.
control=$workdir/kelvSim.sock

if [[ ${1:-} == restart ]]; then
  case ${2:-} in
    core) mac=02:00:00:00:10:01 ;;
    access) mac=02:00:00:00:10:02 ;;
    edge) mac=02:00:00:00:10:03 ;;
    *) die "restart which switch? core, access or edge (sudo scripts/demo.sh restart access)" ;;
  esac
  [[ -S $control ]] || die "no demo is running (no $control); start it first: sudo scripts/demo.sh"
  # "now" restarts it as the program's Restart Switch does (0x0000 bit 1);
  # the switch is silent for a moment and comes back with its reset flag on.
  state=$("$build/kelvSim/kelvSim" --ask "$control" restart "$mac" now) ||
    die "the demo's simulator did not answer on $control"
  [[ $state == "ok restarting=1 "* ]] || die "the demo's simulator did not restart $2: $state"
  echo "demo.sh: $2 ($mac) restarts; in a few seconds press Update on the Overview page:"
  echo "demo.sh: it warns \"$mac resetting flag is on\""
  exit 0
fi
[[ $# -eq 0 ]] || die "unknown arguments: $*; usage: sudo scripts/demo.sh [restart core|access|edge]"

# sudo may drop the display variables; take them from the invoking user where we can.
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  die "needs a display, and none is set (DISPLAY and WAYLAND_DISPLAY are empty).
  From a desktop terminal: sudo --preserve-env=DISPLAY,XAUTHORITY,WAYLAND_DISPLAY,XDG_RUNTIME_DIR scripts/demo.sh
  Without a desktop: start a virtual one, e.g. Xvfb :99 & then sudo DISPLAY=:99 scripts/demo.sh"
fi
if [[ -n ${DISPLAY:-} && -z ${XAUTHORITY:-} && -n ${SUDO_USER:-} ]]; then
  user_home=$(getent passwd "$SUDO_USER" | cut -d: -f6)
  [[ -f $user_home/.Xauthority ]] && export XAUTHORITY=$user_home/.Xauthority
fi
if [[ ${DISPLAY:-} =~ ^([^:/]+):[0-9] && ${BASH_REMATCH[1]} != unix ]]; then
  # The program's namespace has only lo, so a display reached over TCP
  # (ssh -X forwards to localhost:10) is out of reach from there.
  die "the display $DISPLAY is reached over the network, which the demo's isolated namespace cannot do.
  Use a local display (DISPLAY=:0) or a virtual one (Xvfb :99 & sudo DISPLAY=:99 scripts/demo.sh)"
fi

bash scripts/setup.sh

echo "demo.sh: building kelvConfig and kelvSim in $build"
configure=(-S . -B "$build" -G Ninja)
[[ -f $build/CMakeCache.txt ]] || configure+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) # an existing build keeps its type
cmake "${configure[@]}" >/dev/null
cmake --build "$build" --target kelvConfig kelvSim -j "$(nproc)"

mkdir -p "$workdir"

echo "demo.sh: starting the simulated network and kelvConfig (working directory $workdir)"
echo "demo.sh: choose the adapter kn-... in \"Select an adapter\"; the switches appear on the Overview page"
echo "demo.sh: to see a switch reset handled, run in another terminal: sudo scripts/demo.sh restart access"
exec scripts/bench-run.sh --sim "$build/kelvSim/kelvSim" --profile demo -- \
  bash -c 'ln -sfn "$KELV_SIM_SOCKET" "$1/kelvSim.sock"; trap "rm -f \"$1/kelvSim.sock\"" EXIT; env -C "$1" "$2"' \
  demo "$workdir" "$build/kelvConfig/kelvConfig"
