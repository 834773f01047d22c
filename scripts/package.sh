#!/usr/bin/env bash
# Builds the Debian package of kelv: a RelWithDebInfo build (stripped in the
# package) installed under /usr, packed by CPack. Prints the .deb's path.
#
#   scripts/package.sh [BUILD_DIR]     (default: build-package; ccache makes it quick)
#
# Install it with `sudo apt install ./kelv_*.deb` (or dpkg -i), then add the
# users who may capture to the group kelv.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-package}

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "${launcher[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" --target kelvConfig kelvctl kelv_exporter kelvConfigLauncher kelvctlLauncher kelv_exporterLauncher kelvLib kelvInstallData >&2
(cd "$dir" && cpack -G DEB -B package >&2)
deb=$(ls -t "$dir"/package/kelv_*.deb | head -n 1)
realpath "$deb"

# The Ansible collection kelv.switches: its tarball and its own package,
# kelv-ansible (scripts/package-ansible.sh); prints that .deb's path too.
bash scripts/package-ansible.sh "$dir/package"
