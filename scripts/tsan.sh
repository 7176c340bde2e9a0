#!/usr/bin/env bash
# Builds with ThreadSanitizer into ./build-tsan and runs tests there: a data
# race between the window's threads (thumbnail loader, previews) and the
# main thread fails the run. Qt itself is not instrumented; the reports it
# cannot see through are listed in scripts/tsan.supp.
# Arguments go to ctest, e.g. scripts/tsan.sh -R 'ui_'.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQF_TSAN=ON >/dev/null
cmake --build build-tsan --parallel "$(nproc)"
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp"
cd build-tsan
ctest --output-on-failure --no-tests=error --parallel "$(nproc)" "$@"
