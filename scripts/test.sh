#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test: in a Release
# build and in a build with AddressSanitizer and UBSan; the tests that use
# threads again with ThreadSanitizer; then every fuzzer for a bounded time.
# Prints how long each stage took at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

stages=()
stage_started=$SECONDS
end_stage() {
  stages+=("$(printf '%-34s %4d s' "$1" $((SECONDS - stage_started)))")
  stage_started=$SECONDS
}
report_stages() {
  echo
  echo "Stages:"
  printf '  %s\n' "${stages[@]}"
}
trap report_stages EXIT

"$root/scripts/install-packages.sh"
end_stage "install"

"$root/scripts/build.sh" "$root/build" -DGAMATCH_BUILD_TESTS=ON -DGAMATCH_BUILD_BENCHMARKS=ON
end_stage "Release build"
(cd "$root/build" && ctest --output-on-failure -j"$(nproc)")
end_stage "Release tests"

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
"$root/scripts/build.sh" "$root/build-asan" -DGAMATCH_SANITIZE=ON -DGAMATCH_BUILD_TESTS=ON -DGAMATCH_BUILD_BENCHMARKS=OFF
end_stage "ASan/UBSan build"
(cd "$root/build-asan" && ctest --output-on-failure -j"$(nproc)")
end_stage "ASan/UBSan tests"

# Every test that runs searches on several threads, with ThreadSanitizer.
export TSAN_OPTIONS="halt_on_error=1:abort_on_error=1:suppressions=$root/tests/tsan.supp"
"$root/scripts/build.sh" "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAMATCH_SANITIZE_THREAD=ON \
  -DGAMATCH_BUILD_TESTS=ON -DGAMATCH_BUILD_BENCHMARKS=OFF \
  --target test_SearchEngine test_BatchRunner test_GamatchCliBatch
end_stage "TSan build (thread tests only)"
(cd "$root/build-tsan" && ctest --output-on-failure -R 'Threads')
end_stage "TSan tests"

# Every outside input fuzzed for a bounded time, with ASan and UBSan.
"$root/scripts/build.sh" "$root/build-fuzz" -DCMAKE_CXX_COMPILER=clang++ -DGAMATCH_FUZZ=ON
end_stage "fuzz build"
(cd "$root/build-fuzz" && ctest --output-on-failure -j"$(nproc)")
end_stage "fuzzers"
