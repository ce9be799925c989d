#!/usr/bin/env bash
# Installs every dependency, builds Vorlix twice (normal, and with AddressSanitizer +
# UndefinedBehaviorSanitizer) and runs every test in both builds.
#
#   scripts/test.sh            everything
#   VORLIX_SKIP_DEPS=1 ...     skip the apt-get step (dependencies already installed)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=${VORLIX_JOBS:-2}

if [ -z "${VORLIX_SKIP_DEPS:-}" ]; then
  scripts/install-deps.sh
fi

run_build() {
  local dir=$1; shift
  cmake -G Ninja -S "$ROOT" -B "$ROOT/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$ROOT/$dir" -j "$JOBS"
  (cd "$ROOT/$dir" && ctest --output-on-failure -j "$JOBS")
}

echo "== normal build =="
run_build build

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
# Leak reports from the platform's own libraries (fontconfig, Qt plugins) are not ours.
# intercept_tls_get_addr=0: this toolchain's leak checker records the dynamic TLS of a library
# loaded at run time (spdlog's, under the log component) with a bogus address range and then
# crashes scanning it at exit. Without the interception those blocks are still found, through
# the thread's TLS vector, as ordinary heap blocks.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
run_build build-asan -DVORLIX_SANITIZE=ON

echo "== ThreadSanitizer build of the instrument link and device reader =="
# Only the threaded device path: Qt and the rest of the system libraries are not instrumented.
unset ASAN_OPTIONS LSAN_OPTIONS
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
TSAN_TESTS="hidlink_test hidlink_internal_test items_config_test hid_decode_test hid_read_test read_status_test hidraw_node_test presence_test"
cmake -G Ninja -S "$ROOT" -B "$ROOT/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLIX_TSAN=ON
cmake --build "$ROOT/build-tsan" -j "$JOBS" --target $TSAN_TESTS
(cd "$ROOT/build-tsan" && ctest --output-on-failure -j "$JOBS" -R "^($(echo $TSAN_TESTS | tr ' ' '|'))\$")
