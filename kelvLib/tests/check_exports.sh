#!/usr/bin/env bash
# The shared library exports exactly the 22 functions of its interface.
set -euo pipefail
lib=$1
expected="addUnitcast atoHexStr getAdapterName getAdapterNum helloGeneratorGetAuthKey
helloGeneratorGetHelloInterval helloGeneratorSetAuthKey helloGeneratorSetHelloInterval isDriveInit
linkDatabaseGetEntry linkDatabaseGetTotalNumber opGetSwitchRegister opSetSwitchRegister
packetConstructorGet packetConstructorHello packetConstructorSet resetUnitcast setAdapter
switchDatabaseGetEntry switchDatabaseGetTotalNumber switchDatabaseInit uiSetHelloInterval"
actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
want=$(tr ' ' '\n' <<<"$expected" | grep -v '^$' | sort)
if [[ "$actual" != "$want" ]]; then
  diff <(echo "$want") <(echo "$actual") || true
  echo "exports differ (< expected, > actual)"
  exit 1
fi
echo "22 exports, nothing else"
