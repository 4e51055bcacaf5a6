#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test: in a Release
# build and in a build with AddressSanitizer and UBSan, which also runs every
# fuzzer for a bounded time; the tests that use threads again with
# ThreadSanitizer.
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

"$root/scripts/install-packages.sh" test
end_stage "install"

"$root/scripts/build.sh" "$root/build" -DGAMATCH_BUILD_TESTS=ON -DGAMATCH_BUILD_BENCHMARKS=ON
end_stage "Release build"
(cd "$root/build" && ctest --output-on-failure -j"$(nproc)")
end_stage "Release tests"

# Every test again with AddressSanitizer and UBSan, and beside them every
# fuzzer for a bounded time. clang compiles instrumented code four times as
# fast as g++ and is the only compiler with libFuzzer.
# lld links the sanitizers' large programs in a third of the time.
clang_tree=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
"$root/scripts/build.sh" "$root/build-asan" "${clang_tree[@]}" -DGAMATCH_SANITIZE=ON -DGAMATCH_FUZZ=ON \
  -DGAMATCH_BUILD_TESTS=ON -DGAMATCH_BUILD_BENCHMARKS=OFF
end_stage "ASan/UBSan build, with fuzzers"
(cd "$root/build-asan" && ctest --output-on-failure -j"$(nproc)")
end_stage "ASan/UBSan tests and fuzzers"

# Every test that runs searches on several threads, with ThreadSanitizer.
export TSAN_OPTIONS="halt_on_error=1:abort_on_error=1:suppressions=$root/tests/tsan.supp"
"$root/scripts/build.sh" "$root/build-tsan" "${clang_tree[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGAMATCH_SANITIZE_THREAD=ON -DGAMATCH_BUILD_TESTS=ON -DGAMATCH_BUILD_BENCHMARKS=OFF \
  --target test_SearchEngine test_BatchRunner test_GamatchCliBatch test_GamatchCliFolder
end_stage "TSan build (thread tests only)"
(cd "$root/build-tsan" && ctest --output-on-failure -R 'Threads')
end_stage "TSan tests"
