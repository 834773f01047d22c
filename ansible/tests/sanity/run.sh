#!/usr/bin/env bash
# ansible-test sanity of the collection, offline: on a copy of it at
# WORK/ansible_collections/kelv/switches (where ansible-test wants a
# collection), with the sanity environments made from Debian's packages
# (offline-venvs.py) under WORK/home. Runs every sanity test that works
# with those packages; the others need what Debian does not package
# (antsibull-changelog, PowerShell).
#
#   ansible/tests/sanity/run.sh WORK
set -euo pipefail
collection=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:?usage: run.sh WORK}
copy=$work/ansible_collections/kelv/switches

rm -rf "$copy"
mkdir -p "$copy" "$work/home"
tar -C "$collection" --exclude=tests/output --exclude='*.tar.gz' -cf - . | tar -C "$copy" -xf -
cd "$copy"

offline_tests=(ansible-doc action-plugin-docs import pep8 pylint runtime-metadata validate-modules yamllint)
HOME=$work/home /usr/bin/python3 tests/sanity/offline-venvs.py "${offline_tests[@]}"
HOME=$work/home ansible-test sanity --python "$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')" \
  --color no --skip-test changelog --skip-test pslint
