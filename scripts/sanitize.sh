#!/usr/bin/env bash
# Builds with a sanitizer and runs the tests in that build.
#
#   scripts/sanitize.sh [address] [ctest arguments...]
#       AddressSanitizer/LeakSanitizer into ./build-asan, every test: any leak
#       (for example file objects of a discarded result set that still
#       reference each other) or memory error fails the run.
#   scripts/sanitize.sh thread [ctest arguments...]
#       ThreadSanitizer into ./build-tsan, every test: any data race,
#       lock-order inversion or thread left running at exit fails the run.
#       Debian's Qt is not built with ThreadSanitizer, and scripts/tsan.supp
#       names the Qt internals it cannot see into.
#
# The environment sets how much runs at once: CMAKE_BUILD_PARALLEL_LEVEL the
# build jobs, CTEST_PARALLEL_LEVEL the tests run side by side (each defaults
# to the number of processors), and CMAKE_CXX_COMPILER_LAUNCHER and
# CMAKE_C_COMPILER_LAUNCHER (for example ccache) the compiler launcher of a
# build directory's first configuration.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=address
if [[ $# -gt 0 && ( "$1" == address || "$1" == thread ) ]]; then
    mode=$1
    shift
fi

bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
# The tests' own time limits for waits on workers grow by this factor
# (tests/support/DeadlockGuard.h): checked builds run several times slower.
export QF_TEST_TIMEOUT_SCALE=5
# QtTest's limit per test function (5 minutes by default) likewise: the
# matching tests' all-pairs reference runs some 30 times slower there.
export QTEST_FUNCTION_TIMEOUT=1800000
case "$mode" in
address)
    dir=build-asan
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
    export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
    ;;
thread)
    dir=build-tsan
    # halt_on_error: the first report fails the test that caused it, so the
    # report stands next to the test's name in the output.
    # die_after_fork=0: tests that start a helper process (the fake desktop
    # portal's dbus-daemon) fork through QProcess, whose child only execs.
    # history_size=7: the longest memory of earlier accesses, so a report
    # also shows the stack of its earlier access when that was made long
    # before (a queued signal's argument copy, read later by its receiver).
    export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp:halt_on_error=1:second_deadlock_stack=1:print_suppressions=0:die_after_fork=0:history_size=7"
    ;;
esac

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQF_SANITIZE="$mode" >/dev/null
build_jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
test_jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}
cmake --build "$dir" --parallel "$build_jobs"
cd "$dir"
ctest --output-on-failure --no-tests=error --parallel "$test_jobs" "$@"
