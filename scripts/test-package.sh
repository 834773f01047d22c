#!/usr/bin/env bash
# Tests the Debian package: builds it with CPack from a configured build,
# installs it with dpkg into a throw-away root (an overlay over / whose
# changes live in a tmpfs) and checks every file, the group kelv, the modes
# and the capabilities; then, on a test bench, a member of the group runs
# kelvctl discover without root, and a user outside the group runs it too,
# cannot capture and is told how to join; both start kelvConfig; and
# kelv_exporter is started as its unit kelv-exporter.service says (user,
# group, capabilities, options file) and scraped. Everything it mounts, the
# bench and the overlay go away on exit. Needs root.
#
#   scripts/test-package.sh [BUILD_DIR]    (default: build, already built)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
build=$(realpath "${1:-build}")

if [[ $(id -u) -ne 0 ]]; then
  echo "test-package.sh: run as root: it mounts a throw-away root and builds a test bench" >&2
  exit 1
fi

failures=0
step() { printf '\n== %s\n' "$*"; }
ok() { printf '   ok    %s\n' "$*"; }
bad() { printf '   FAIL  %s\n' "$*"; failures=$((failures + 1)); }
check() { # description, command...
  local what=$1; shift
  if "$@" >/dev/null 2>&1; then ok "$what"; else bad "$what"; fi
}

work=$(mktemp -d /tmp/kelv-package-test.XXXXXX)
root=$work/root
bench=
mounts=()
cleanup() {
  local status=$?
  set +e
  trap - EXIT INT TERM HUP
  [[ -n $bench ]] && "$repo/scripts/netns.sh" down "$bench"
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}"; done
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

step "package"
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
[[ $prefix == /usr ]] || { echo "test-package.sh: $build is configured for $prefix, not /usr" >&2; exit 1; }
rm -f "$build"/package/kelv_*.deb
(cd "$build" && cpack -G DEB -B package >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$build"/package/kelv_*.deb)
echo "   $deb"
depends=$(dpkg-deb -f "$deb" Depends)
echo "   Depends: $depends"
for wanted in libcap2-bin adduser libpcap0.8 libqt6widgets6 libc6; do
  check "depends on $wanted" grep -q "\\b$wanted\\b" <<<"$depends"
done
check "nothing of the tests, the benchmarks or kelvSim is packed" \
  bash -c "! dpkg-deb -c '$deb' | grep -Ei 'kelvSim|_test_|_wire_|bench|gtest'"

step "install into a throw-away root"
mkdir -p "$work/rw" "$root"
mount -t tmpfs -o mode=0755 kelv-package-test "$work/rw"
mounts+=("$work/rw")
mkdir "$work/rw/upper" "$work/rw/work"
mount -t overlay overlay -o "lowerdir=/,upperdir=$work/rw/upper,workdir=$work/rw/work" "$root"
mounts+=("$root")
mount -t proc proc "$root/proc"
mounts+=("$root/proc")
mount --bind /dev "$root/dev"
mounts+=("$root/dev")
in_root() { chroot "$root" "$@"; }
in_root dpkg --purge kelv >/dev/null 2>&1 || true # a kelv installed on this machine is not the one tested
cp "$deb" "$root/tmp/kelv.deb"
if ! in_root dpkg -i /tmp/kelv.deb >"$work/dpkg.log" 2>&1; then
  cat "$work/dpkg.log" >&2
  bad "dpkg -i"
  exit 1
fi
ok "dpkg -i $(basename "$deb")"

step "files"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
lib=/usr/lib/$multiarch
programs=(/usr/lib/kelv/kelvConfig /usr/lib/kelv/kelvctl /usr/lib/kelv/kelv_exporter)
launchers=(/usr/bin/kelvConfig /usr/bin/kelvctl /usr/bin/kelv_exporter)
unit=/usr/lib/systemd/system/kelv-exporter.service
files=(
  "${launchers[@]}" "${programs[@]}"
  "$lib/libkelvLib.so.1" "$lib/libkelvLib.so" /usr/include/kelvLib.h "$lib/pkgconfig/kelvLib.pc"
  "$lib/wireshark/plugins/osprel.lua"
  /usr/share/applications/kelvConfig.desktop /usr/share/icons/hicolor/scalable/apps/kelvConfig.svg
  /usr/share/man/man1/kelvConfig.1.gz /usr/share/man/man1/kelvctl.1.gz /usr/share/man/man1/kelv_exporter.1.gz
  "$unit" /etc/default/kelv-exporter
)
for size in 16 32 48 64 128 256; do files+=("/usr/share/icons/hicolor/${size}x$size/apps/kelvConfig.png"); done
for file in "${files[@]}"; do check "$file" test -e "$root$file"; done
check "the library's SONAME is libkelvLib.so.1" \
  bash -c "readelf -d '$root$lib/libkelvLib.so' | grep -q 'SONAME.*\\[libkelvLib.so.1\\]'"
check "a C program builds and links with pkg-config kelvLib" in_root sh -c \
  'printf "#include <kelvLib.h>\nint main(void) { return getAdapterNum() < 0; }\n" > /tmp/k.c &&
   cc /tmp/k.c -o /tmp/k $(pkg-config --cflags --libs kelvLib) && /tmp/k'
desktop=$root/usr/share/applications/kelvConfig.desktop
for line in "Name=kelvConfig" "Exec=kelvConfig" "Categories=Network;System;" "Icon=kelvConfig"; do
  check "menu entry: $line" grep -qx "$line" "$desktop"
done
for page in kelvConfig kelvctl kelv_exporter; do
  check "manual page $page reads" bash -c "zcat '$root/usr/share/man/man1/$page.1.gz' | grep -q '^\\.SH NAME'"
done
check "kelvctl's manual page names the group" bash -c "zcat '$root/usr/share/man/man1/kelvctl.1.gz' | grep -q 'adduser \$USER kelv'"
check "tshark loads the dissector from the global plugin folder" \
  bash -c "chroot '$root' tshark -G protocols 2>/dev/null | grep -qw osprel"

check "/etc/default/kelv-exporter is a conffile" bash -c "dpkg-deb -I '$deb' conffiles | grep -qx /etc/default/kelv-exporter"
check "systemd-analyze verify accepts kelv-exporter.service" in_root systemd-analyze verify "$unit"
for line in User=kelv-exporter Group=kelv AmbientCapabilities=CAP_NET_RAW CapabilityBoundingSet=CAP_NET_RAW \
  NoNewPrivileges=yes ProtectSystem=strict StateDirectory=kelv-exporter EnvironmentFile=/etc/default/kelv-exporter; do
  check "the unit has $line" grep -qx "$line" "$root$unit"
done
check "the unit is enabled" test -L "$root/etc/systemd/system/multi-user.target.wants/kelv-exporter.service"

step "group, modes, capabilities"
check "group kelv exists" in_root getent group kelv
gid=$(in_root getent group kelv | cut -d: -f3)
check "kelv is a system group (gid $gid)" test "$gid" -lt 1000
exporter_user=$(in_root getent passwd kelv-exporter || true)
check "the system user kelv-exporter exists, in the group kelv, with no login (${exporter_user})" \
  bash -c "[[ \$(cut -d: -f3 <<<'$exporter_user') -lt 1000 && \$(cut -d: -f4 <<<'$exporter_user') == $gid && '$exporter_user' == *:/var/lib/kelv-exporter:/usr/sbin/nologin ]]"
starts_program() { # launcher
  [[ $(head -n 1 "$root$1") == '#!/bin/sh' ]] && grep -qxF "program='/usr/lib/kelv/${1##*/}'" "$root$1"
}
uses_its_loader() { # launcher
  local loader
  loader=$(LC_ALL=C readelf -lW "$root/usr/lib/kelv/${1##*/}" | sed -n 's/.*program interpreter: \(.*\)]$/\1/p')
  [[ -n $loader ]] && grep -qxF "exec '$loader' \"\$program\" \"\$@\"" "$root$1"
}
check_modes() {
  local program launcher got caps
  for program in "${programs[@]}"; do
    got=$(in_root stat -c '%U:%G %a' "$program")
    check "$program is root:kelv 754 ($got)" test "$got" = "root:kelv 754"
    caps=$(in_root getcap "$program")
    check "$program has cap_net_raw=ep only (${caps#* })" test "${caps#* }" = "cap_net_raw=ep"
  done
  got=$(in_root stat -c '%U:%G %a' /usr/lib/kelv)
  check "/usr/lib/kelv is root:root 755 ($got)" test "$got" = "root:root 755"
  for launcher in "${launchers[@]}"; do
    got=$(in_root stat -c '%U:%G %a' "$launcher")
    check "$launcher is root:root 755 ($got)" test "$got" = "root:root 755"
    check "$launcher has no capability" test -z "$(in_root getcap "$launcher")"
    check "$launcher is a shell script starting /usr/lib/kelv/${launcher##*/}" starts_program "$launcher"
    check "$launcher runs it for others through the program's own dynamic loader" uses_its_loader "$launcher"
  done
}
check_modes

# An earlier package had the programs themselves in /usr/bin, root:kelv 754
# by an override; an upgrade (here: a reinstall) must not leave that override
# on the launchers, or only the members could start them.
for launcher in "${launchers[@]}"; do in_root dpkg-statoverride --update --add root kelv 0754 "$launcher"; done
check "dpkg -i again over the earlier package's overrides" in_root dpkg -i /tmp/kelv.deb
check "no override of the launchers is left" bash -c "! chroot '$root' dpkg-statoverride --list | grep -q ' /usr/bin/kelv'"
check_modes

step "capture on a test bench"
in_root useradd --create-home --shell /bin/sh kelvmember
in_root useradd --create-home --shell /bin/sh kelvother
in_root adduser --quiet kelvmember kelv
bench=p$(printf '%x' $$)
eval "$(KELV_SIM=$build/kelvSim/kelvSim "$repo/scripts/netns.sh" up "$bench" demo)"
# Runs a shell command as USER in the throw-away root inside the bench's
# namespace, which holds only the bench's adapter (sysfs shows that
# namespace's adapters); the process starts without any capability of root.
as_user() { # user, command
  ip netns exec "$KELV_BENCH_NETNS" sh -c 'mount -t sysfs sysfs "$1/sys" && exec chroot "$1" \
    setpriv --reuid="$2" --regid="$2" --init-groups --reset-env sh -c "cd \"\$HOME\" && $3"' \
    sh "$root" "$1" "$2"
}
set +e
out=$(as_user kelvmember "kelvctl discover -i $KELV_BENCH_ADAPTER" 2>"$work/member.err")
code=$?
set -e
if [[ $code -eq 0 && $out == *02:00:00:00:10:01* ]]; then
  ok "a member of kelv runs kelvctl discover without root"
else
  bad "a member of kelv runs kelvctl discover without root (exit $code)"
  sed 's/^/         /' "$work/member.err"
fi
member_home=$root/home/kelvmember
check "its settings file is ~/.config/kelv/kelv.ini, naming the switches" \
  grep -q '02:00:00:00:10:01=SWITCH' "$member_home/.config/kelv/kelv.ini"
check "~/.config/kelv is readable by its owner only" test "$(stat -c %a "$member_home/.config/kelv")" = 700
check "no kelv.ini in the current directory" test ! -e "$member_home/kelv.ini"

# kelvConfig (Qt) starts with the file capability: it waits in its adapter
# choice on the offscreen platform, with CAP_NET_RAW in effect.
as_user kelvmember "QT_QPA_PLATFORM=offscreen exec kelvConfig" >"$work/gui.log" 2>&1 &
gui=$!
member_uid=$(in_root id -u kelvmember)
started=
for _ in $(seq 100); do
  pid=$(pgrep -n -u "$member_uid" -x kelvConfig || true)
  if [[ -n $pid ]] && grep -q '^CapEff:.*00002000$' "/proc/$pid/status" 2>/dev/null; then started=$pid; break; fi
  kill -0 "$gui" 2>/dev/null || break
  sleep 0.1
done
if [[ -n $started ]]; then
  ok "kelvConfig starts for a member, with CAP_NET_RAW in effect"
  kill "$started"
else
  bad "kelvConfig starts for a member, with CAP_NET_RAW in effect"
  sed 's/^/         /' "$work/gui.log"
  [[ -n ${pid:-} ]] && kill "$pid" 2>/dev/null
fi
wait "$gui" 2>/dev/null || true

# A user outside the group runs kelvctl through its launcher: it starts
# without the capability, cannot open the adapter (exit 3) and names the group
# and how to join it; as an installed program it keeps the user's files in the
# user's folder.
names_the_group() { # file
  grep -q 'members of the group kelv' "$1" && grep -qF 'sudo adduser $USER kelv' "$1"
}
# A command of kelvother that must fail with exit 3 and the group advice.
refused_naming_the_group() { # what, command
  local code
  set +e
  as_user kelvother "$2" >/dev/null 2>"$work/other.err"
  code=$?
  set -e
  if [[ $code -eq 3 ]] && names_the_group "$work/other.err"; then
    ok "$1"
  else
    bad "$1 (exit $code)"
    sed 's/^/         /' "$work/other.err"
  fi
}
refused_naming_the_group "a user outside kelv runs kelvctl, which cannot capture and names the group and how to join it" \
  "/usr/bin/kelvctl discover -i $KELV_BENCH_ADAPTER"
other_home=$root/home/kelvother
check "its files are in ~/.config/kelv, readable by its owner only (it runs installed)" \
  test "$(stat -c %a "$other_home/.config/kelv")" = 700
check "no kelv.ini in its current directory" test ! -e "$other_home/kelv.ini"
refused_naming_the_group "its own copy of the program cannot capture and names the group and how to join it" \
  "cp /usr/lib/kelv/kelvctl . && ./kelvctl discover -i $KELV_BENCH_ADAPTER"

# kelvConfig from the menu: the launcher starts it for a user outside the
# group too, through the dynamic loader, without CAP_NET_RAW. It makes the
# user's folder at its start (so it runs as the installed program) and waits
# in its adapter choice; after the choice it warns that it cannot capture and
# names the group (the build's GUI tests check that text).
rm -rf "$other_home/.config"
as_user kelvother "QT_QPA_PLATFORM=offscreen exec kelvConfig" >"$work/gui-other.log" 2>&1 &
gui=$!
other_uid=$(in_root id -u kelvother)
started=
for _ in $(seq 100); do
  pid=$(pgrep -n -u "$other_uid" -f '^\S+ /usr/lib/kelv/kelvConfig$' || true)
  if [[ -n $pid && -d $other_home/.config/kelv ]] && grep -q '^CapEff:\s*0*$' "/proc/$pid/status" 2>/dev/null; then
    started=$pid
    break
  fi
  kill -0 "$gui" 2>/dev/null || break
  sleep 0.1
done
# Still there a second later: the window came up on the offscreen platform.
[[ -n $started ]] && { sleep 1; kill -0 "$started" 2>/dev/null || started=; }
if [[ -n $started ]]; then
  ok "kelvConfig starts for a user outside kelv, without CAP_NET_RAW, as the installed program"
  kill "$started"
else
  bad "kelvConfig starts for a user outside kelv, without CAP_NET_RAW, as the installed program"
  sed 's/^/         /' "$work/gui-other.log"
  [[ -n ${pid:-} ]] && kill "$pid" 2>/dev/null
fi
wait "$gui" 2>/dev/null || true

step "kelv_exporter from its unit on a test bench"
# What systemd would do with the unit, read from the unit itself: the options
# file, the condition, the user and group, the capabilities, the state
# folder and the command line.
unit_value() { sed -n "s/^$1=//p" "$root$unit" | head -n 1; }
run_as_unit() { # runs ExecStart in the bench's namespace
  local user group caps exec_start
  user=$(unit_value User) group=$(unit_value Group) caps=$(unit_value AmbientCapabilities)
  exec_start=$(unit_value ExecStart)
  in_root install -d -m "$(unit_value StateDirectoryMode)" -o "$user" -g "$group" "/var/lib/$(unit_value StateDirectory)"
  caps=${caps#CAP_}
  ip netns exec "$KELV_BENCH_NETNS" sh -c 'mount -t sysfs sysfs "$1/sys" && exec chroot "$1" setpriv \
    --reuid="$2" --regid="$3" --init-groups --inh-caps=-all,+"$4" --ambient-caps=-all,+"$4" \
    --bounding-set=-all,+"$4" --no-new-privs --reset-env sh -c "set -a; . $5; set +a; cd $6 && $7 && exec $8"' \
    sh "$root" "$user" "$group" "$(tr A-Z a-z <<<"$caps")" "$(unit_value EnvironmentFile)" \
    "$(unit_value WorkingDirectory)" "$(sed -n "s/^ExecCondition=\/bin\/sh -c '\(.*\)'$/\1/p" "$root$unit")" \
    "$exec_start" >"$work/exporter.log" 2>&1
}
set +e
run_as_unit &
pid=$!
wait "$pid"
code=$?
set -e
check "with the options file as installed (no adapter) it does not start (exit $code)" test "$code" -eq 1
sed -i "s/^KELV_EXPORTER_INTERFACE=.*/KELV_EXPORTER_INTERFACE=$KELV_BENCH_ADAPTER/; s/^KELV_EXPORTER_ARGS=.*/KELV_EXPORTER_ARGS=\"--web.listen-address=127.0.0.1:19788 --poll.interval=2 --discovery.wait=1\"/" \
  "$root/etc/default/kelv-exporter"
run_as_unit &
pid=$!
scrape() { ip netns exec "$KELV_BENCH_NETNS" curl -sf --max-time 5 "http://127.0.0.1:19788$1"; }
probed=
for _ in $(seq 60); do
  if scrape "/probe?target=02:00:00:00:10:01" 2>/dev/null | grep -qx 'kelv_probe_success 1'; then probed=1; break; fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
if [[ -n $probed ]]; then
  ok "the exporter started from its unit answers /probe for a switch of the bench"
else
  bad "the exporter started from its unit answers /probe for a switch of the bench"
  sed 's/^/         /' "$work/exporter.log"
fi
check "its /sd lists the bench's three switches" \
  bash -c "[[ \$(ip netns exec '$KELV_BENCH_NETNS' curl -sf http://127.0.0.1:19788/sd | grep -o '\"targets\"' | wc -l) -eq 3 ]]"
exporter_pid=$(pgrep -n -u "$(in_root id -u kelv-exporter)" -x kelv_exporter || true)
if [[ -n $exporter_pid ]]; then
  status=/proc/$exporter_pid/status
  ids="$(in_root id -u kelv-exporter):$(in_root getent group kelv | cut -d: -f3)"
  check "it runs as kelv-exporter:kelv ($ids)" bash -c "[[ \$(stat -c %u:%g /proc/$exporter_pid) == $ids ]]"
  # (Its ambient set is empty again: the exec of a program with a file
  # capability clears it; the capability it holds is the same one.)
  for set in CapEff CapPrm CapBnd; do
    check "its $set is CAP_NET_RAW alone" grep -q "^$set:\s*0*2000$" "$status"
  done
  check "it runs with no_new_privs" grep -q '^NoNewPrivs:\s*1$' "$status"
  check "its settings file is in its state folder" test -f "$root/var/lib/kelv-exporter/kelv.ini"
  kill -TERM "$exporter_pid"
else
  bad "the exporter runs as kelv-exporter"
fi
wait "$pid" 2>/dev/null || true

step "remove and purge"
in_root deluser --quiet kelvmember kelv
check "dpkg -r" in_root dpkg -r kelv
check "the programs and their launchers are gone" \
  bash -c "! ls -d '$root'/usr/bin/kelv* '$root/usr/lib/kelv' 2>/dev/null | grep -q ."
check "the group stays after remove" in_root getent group kelv
check "no override of modes is left" bash -c "! chroot '$root' dpkg-statoverride --list | grep -q kelv"
check "dpkg --purge" in_root dpkg --purge kelv
check "purge deletes the exporter's user and state" \
  bash -c "! chroot '$root' getent passwd kelv-exporter && test ! -e '$root/var/lib/kelv-exporter'"
check "purge deletes the group nobody is in" bash -c "! chroot '$root' getent group kelv"

echo
if ((failures)); then
  echo "test-package.sh: $failures check(s) failed"
  exit 1
fi
echo "test-package.sh: all checks passed"
