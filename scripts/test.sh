#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Quellbox with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test; then runs, in a build without sanitizers, the
# tests that a sanitizer cannot run (reading under a limit of the address space, measuring the
# memory a read takes). Exits non-zero when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD=${BUILD_DIR:-build-asan}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DQB_SANITIZE=ON
cmake --build "$BUILD" -j"$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
(cd "$BUILD" && ctest --output-on-failure -j"$(nproc)")
# A sanitizer's allocator cannot work under a limit of the address space, nor keeps a heap of
# the C library's: those tests run here.
PLAIN=${PLAIN_BUILD_DIR:-build-plain}
cmake -S . -B "$PLAIN" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_BENCH=OFF
cmake --build "$PLAIN" --target test_shared test_platform -j"$(nproc)"
"$PLAIN/tests/test_shared" --gtest_filter='*AddressSpace*:*PeakMemory*:KvRtfReaderTest.InputFarBeyondTheLimitIsRefusedBeforeItIsReadWhole'
"$PLAIN/tests/test_platform" --gtest_filter='HeapGrowthTest.*'
