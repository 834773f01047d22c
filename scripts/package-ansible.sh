#!/usr/bin/env bash
# Builds the Ansible collection kelv.switches (ansible/): its tarball, and a
# second Debian package, kelv-ansible, that installs the collection where
# ansible-galaxy and ansible-playbook find it without settings
# (/usr/share/ansible/collections) and the tarball beside it
# (/usr/share/kelv/ansible/). Prints the .deb's path.
#
#   scripts/package-ansible.sh [OUT_DIR]     (default: build-package/package)
set -euo pipefail
# Ansible's tools refuse a stdin that is not blocking, as a parallel test run may hand them.
exec </dev/null
cd "$(dirname "$0")/.."
out=$(mkdir -p "${1:-build-package/package}" && realpath "${1:-build-package/package}")

version=$(sed -n 's/^version: *//p' ansible/galaxy.yml)
project_version=$(sed -n 's/^project(kelv VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ $version == "$project_version" || $version == "$project_version".* ]] ||
  { echo "package-ansible.sh: ansible/galaxy.yml has version $version, the project $project_version" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
# ansible-galaxy's own folder (its temporary files) apart from any other run's.
export ANSIBLE_HOME=$stage/ansible-home
tarball=$out/kelv-switches-$version.tar.gz
ansible-galaxy collection build --force --output-path "$out" ansible >&2
mkdir -p "$stage/root/usr/share/kelv/ansible" "$stage/root/DEBIAN"
cp "$tarball" "$stage/root/usr/share/kelv/ansible/"
ansible-galaxy collection install --offline --force -p "$stage/root/usr/share/ansible/collections" "$tarball" >&2
cat >"$stage/root/DEBIAN/control" <<CONTROL
Package: kelv-ansible
Version: $version
Architecture: all
Maintainer: the kelv developers <kelv@localhost>
Section: admin
Priority: optional
Depends: ansible-core (>= 2.14)
Recommends: kelv (>= $project_version)
Description: Ansible collection kelv.switches for the kelv switches
 Modules that list a segment's switches, load configuration files into
 them (only what differs, with check and diff mode), back them up and read
 or write single registers, through kelvctl on each segment's Linux host.
CONTROL
find "$stage/root/usr" -type d -exec chmod 0755 {} +
find "$stage/root/usr" -type f -exec chmod 0644 {} +
deb=$out/kelv-ansible_${version}_all.deb
dpkg-deb --root-owner-group --build "$stage/root" "$deb" >&2
echo "$deb"
