#!/usr/bin/env bash
# Installs everything the build, the tests, the benchmark and the demo need
# from Debian's packages. Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  clang libclang-rt-14-dev
  libpcap-dev
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-svg-dev libqt6opengl6-dev libgl-dev
  graphviz
  libgtest-dev libgmock-dev googletest
  iproute2 procps
  xvfb xauth
  tshark
  dpkg-dev libcap2-bin adduser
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
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
echo "setup: all packages present"
