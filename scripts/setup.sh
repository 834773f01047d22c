#!/usr/bin/env bash
# Installs everything the build, the tests, the benchmark and the demo need
# from Debian's packages. Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  clang libclang-rt-14-dev clang-format
  libpcap-dev
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-svg-dev libqt6opengl6-dev libgl-dev
  graphviz
  libgtest-dev libgmock-dev googletest
  iproute2 procps
  xvfb xauth
  tshark
  dpkg-dev libcap2-bin adduser
  # kelv_exporter: metric families, HTTP(S) server, web configuration file,
  # bcrypt; Prometheus and promtool for its tests, curl and openssl there.
  prometheus-cpp-dev libcpp-httplib-dev libssl-dev libyaml-cpp-dev libcrypt-dev
  prometheus curl openssl
  # The Ansible collection: ansible-test sanity offline on Debian's Python
  # packages, the unit tests, and the sites test's own sshd and git.
  ansible-core python3-pytest python3-voluptuous python3-pycodestyle pylint yamllint shellcheck
  openssh-server openssh-client git
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "setup: missing packages (${missing[*]}); run as root to install them" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # tshark would ask whether users other than root may capture: they may not.
  echo "wireshark-common wireshark-common/install-setuid boolean false" | debconf-set-selections
  apt-get update -qq
  # prometheus and openssh-server come for the servers the tests start
  # themselves (in their own namespaces, on their own files): the system's
  # services must not start during the install.
  policy=/usr/sbin/policy-rc.d
  made_policy=
  if [[ ! -e $policy ]]; then
    printf '#!/bin/sh\nexit 101\n' >"$policy" && chmod 755 "$policy" && made_policy=1
  fi
  status=0
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || status=$?
  [[ -n $made_policy ]] && rm -f "$policy"
  ((status == 0)) || exit "$status"
fi
# Neither running nor enabled, whoever installed them (systemctl disable also
# works without a running systemd: it removes the links and the SysV ones).
for service in prometheus:prometheus ssh:openssh-server; do
  unit=${service%%:*} package=${service#*:}
  [[ $(id -u) -eq 0 ]] || break
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || continue
  if [[ -d /run/systemd/system ]]; then
    systemctl disable --now "$unit.service" >/dev/null 2>&1 || true
  else
    systemctl disable "$unit.service" >/dev/null 2>&1 || true
    [[ -x /etc/init.d/$unit ]] && "/etc/init.d/$unit" stop >/dev/null 2>&1 || true
  fi
done
echo "setup: all packages present"
