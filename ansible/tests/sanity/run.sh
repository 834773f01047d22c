#!/usr/bin/env bash
# ansible-test sanity of the collection, offline: on a copy of it at
# .../ansible_collections/kelv/switches (where ansible-test wants a
# collection) in a temporary folder outside any git repository (inside one,
# ansible-test would take the repository's files instead), with the sanity
# environments made from Debian's packages (offline-venvs.py). Runs every
# sanity test that works with those packages; the others need what Debian
# does not package (antsibull-changelog, PowerShell).
#
#   ansible/tests/sanity/run.sh
set -euo pipefail
# Ansible's tools refuse a stdin that is not blocking, as a parallel test run may hand them.
exec </dev/null
collection=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/kelv-ansible-sanity.XXXXXX)
trap 'rm -rf "$work"' EXIT
copy=$work/ansible_collections/kelv/switches

mkdir -p "$copy" "$work/home"
tar -C "$collection" --exclude=tests/output --exclude='*.tar.gz' -cf - . | tar -C "$copy" -xf -
cd "$copy"

offline_tests=(ansible-doc action-plugin-docs import pep8 pylint runtime-metadata validate-modules yamllint)
HOME=$work/home /usr/bin/python3 tests/sanity/offline-venvs.py "${offline_tests[@]}"
HOME=$work/home ansible-test sanity --python "$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')" \
  --color no --skip-test changelog --skip-test pslint
