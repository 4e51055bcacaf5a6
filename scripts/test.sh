#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test: in a Release
# build and in a build with AddressSanitizer and UBSan; the tests that use
# threads again with ThreadSanitizer; then every fuzzer for a bounded time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-packages.sh"

"$root/scripts/build.sh" "$root/build" -DGAMATCH_BUILD_TESTS=ON -DGAMATCH_BUILD_BENCHMARKS=ON
(cd "$root/build" && ctest --output-on-failure -j"$(nproc)")

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
"$root/scripts/build.sh" "$root/build-asan" -DGAMATCH_SANITIZE=ON -DGAMATCH_BUILD_TESTS=ON -DGAMATCH_BUILD_BENCHMARKS=OFF
(cd "$root/build-asan" && ctest --output-on-failure -j"$(nproc)")

# Every test that runs searches on several threads, with ThreadSanitizer.
export TSAN_OPTIONS="halt_on_error=1:abort_on_error=1:suppressions=$root/tests/tsan.supp"
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAMATCH_SANITIZE_THREAD=ON \
  -DGAMATCH_BUILD_TESTS=ON -DGAMATCH_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build-tsan" -j"$(nproc)" --target test_SearchEngine test_BatchRunner test_GamatchCliBatch
(cd "$root/build-tsan" && ctest --output-on-failure -R 'Threads')

# Every outside input fuzzed for a bounded time, with ASan and UBSan.
"$root/scripts/build.sh" "$root/build-fuzz" -DCMAKE_CXX_COMPILER=clang++ -DGAMATCH_FUZZ=ON
(cd "$root/build-fuzz" && ctest --output-on-failure -j"$(nproc)")
