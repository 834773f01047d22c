#!/usr/bin/env bash
# The modules' unit tests (pytest, against the fake kelvctl), with the
# collection importable as ansible_collections.kelv.switches from WORK.
#
#   ansible/tests/unit/run.sh WORK
set -euo pipefail
# Ansible's tools refuse a stdin that is not blocking, as a parallel test run may hand them.
exec </dev/null
collection=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:?usage: run.sh WORK}

mkdir -p "$work/ansible_collections/kelv"
ln -sfn "$collection" "$work/ansible_collections/kelv/switches"
cd "$work/ansible_collections/kelv/switches"
PYTHONPATH=$work PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m pytest -p no:cacheprovider -v tests/unit
