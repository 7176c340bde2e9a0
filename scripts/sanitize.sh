#!/usr/bin/env bash
# Builds with AddressSanitizer/LeakSanitizer into ./build-asan and runs the
# tests there: any leak (for example file objects of a discarded result set
# that still reference each other) or memory error fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQF_SANITIZE=ON >/dev/null
cmake --build build-asan --parallel "$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
cd build-asan
ctest --output-on-failure --no-tests=error --parallel "$(nproc)" "$@"
