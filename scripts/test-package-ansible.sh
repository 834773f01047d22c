#!/usr/bin/env bash
# The collection's Debian package (scripts/package-ansible.sh): unpacked
# into a throw-away root, ansible-galaxy finds kelv.switches in its
# /usr/share/ansible/collections, ansible-doc reads every module from there,
# and the tarball beside it holds the modules but not the project's tests.
set -euo pipefail
# Ansible's tools refuse a stdin that is not blocking, as a parallel test run may hand them.
exec </dev/null
cd "$(dirname "$0")/.."
work=$(mktemp -d /tmp/kelv-ansible-package.XXXXXX)
trap 'rm -rf "$work"' EXIT

deb=$(bash scripts/package-ansible.sh "$work/out" 2>"$work/build.log") || { cat "$work/build.log"; exit 1; }
dpkg-deb -x "$deb" "$work/root"
version=$(dpkg-deb -f "$deb" Version)
failures=0
check() { # what, command...
  local what=$1
  shift
  if "$@" >"$work/check.log" 2>&1; then echo "ok: $what"; else echo "FAILED: $what"; cat "$work/check.log"; failures=$((failures + 1)); fi
}

export ANSIBLE_HOME=$work/ansible-home ANSIBLE_COLLECTIONS_PATH=$work/root/usr/share/ansible/collections
check "ansible-galaxy collection list finds kelv.switches $version" \
  bash -c "ansible-galaxy collection list kelv.switches | grep -Eq '^kelv\\.switches +$version *\$'"
for module in kelv_info kelv_config kelv_register; do
  check "ansible-doc reads $module" bash -c "ansible-doc -t module kelv.switches.$module | grep -q 'kelv.switches.$module'"
done
check "the backup playbook is in the collection" \
  test -f "$ANSIBLE_COLLECTIONS_PATH/ansible_collections/kelv/switches/playbooks/backup.yml"
tarball=$work/root/usr/share/kelv/ansible/kelv-switches-$version.tar.gz
check "the tarball holds the modules" bash -c "tar -tzf '$tarball' | grep -qx 'plugins/modules/kelv_config.py'"
check "the tarball holds no tests" bash -c "! tar -tzf '$tarball' | grep -q '^tests/'"
check "the package depends on ansible-core" bash -c "dpkg-deb -f '$deb' Depends | grep -q 'ansible-core'"

if ((failures)); then echo "test-package-ansible.sh: $failures check(s) failed"; exit 1; fi
echo "test-package-ansible.sh: all checks passed"
