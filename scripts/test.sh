#!/usr/bin/env bash
# Sets up the machine, builds everything and runs all tests: the main build,
# then the library's tests again under AddressSanitizer+UndefinedBehaviorSanitizer
# and under ThreadSanitizer. Exits non-zero on any failure.
# Needs root: the tests create network namespaces for the test bench.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ $(id -u) -ne 0 ]]; then
  echo "test.sh: run as root (sudo scripts/test.sh): the tests build a test bench of network namespaces" >&2
  exit 1
fi

bash scripts/setup.sh
# One format for the whole tree (.clang-format), before anything is built.
bash scripts/check-format.sh

jobs=$(nproc)
build() { # dir, cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# Installed under /usr, as the Debian package (test-package.sh) packs it.
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr
ctest --test-dir build --output-on-failure -j "$jobs"

# Sanitizer runs of the library's own tests (unit and over the wire).
build build-asan -DCMAKE_BUILD_TYPE=Debug -DKELV_SANITIZE=address -DKELV_BUILD_GUI=OFF
ctest --test-dir build-asan --output-on-failure -j "$jobs" -L lib

# The receive path under libFuzzer (clang), a short deterministic run.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELV_FUZZ=ON -DKELV_BUILD_GUI=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j "$jobs" --target kelvLib_fuzz_receive
ctest --test-dir build-fuzz --output-on-failure -L fuzz

# The program's initialisation files, configuration files and script files
# under libFuzzer (clang; needs Qt Core, so a build of the program), short
# deterministic runs.
cmake -S . -B build-fuzz-ini -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELV_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz-ini -j "$jobs" --target kelvConfig_fuzz_ini kelvConfig_fuzz_config kelvConfig_fuzz_script
ctest --test-dir build-fuzz-ini --output-on-failure -R '^kelvConfig_fuzz_(ini|config|script)$'

build build-tsan -DCMAKE_BUILD_TYPE=Debug -DKELV_SANITIZE=thread -DKELV_BUILD_GUI=OFF
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L lib

# The Debian package from the main build: installed with dpkg into a
# throw-away root, its files, group, modes and capabilities checked, and
# capture without root tried on a test bench.
bash scripts/test-package.sh build
