#!/usr/bin/env bash
# Runs one fuzzer for a bounded time:
#   run_fuzzer.sh FUZZER SEED_CORPUS SECONDS [LIBFUZZER_OPTION...]
# New inputs go to a scratch corpus, so the committed seeds stay as they are;
# a crash's reproducer is kept under fuzz/crashes/ and fails the run.
set -euo pipefail
fuzzer=$1
seeds=$2
seconds=$3
shift 3
name=$(basename "$fuzzer")
crashes="$(cd "$(dirname "$0")" && pwd)/crashes"
mkdir -p "$crashes"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Memory and time per input are capped so that a slow or greedy input fails
# the run as surely as a crash.
fuzz() {
  "$fuzzer" -max_total_time="$seconds" -timeout=2 -rss_limit_mb=2048 -malloc_limit_mb=1024 "$@" \
    -print_final_stats=1 -artifact_prefix="$crashes/$name-" "$scratch" "$seeds" 2>"$scratch.log"
}
# LeakSanitizer's own tracer can crash on a loaded machine while it stops the
# threads for its check ("Tracer caught signal 11"): that is no finding about
# the code, so such a run is made once more, and a second failure stands.
fuzz "$@" || {
  status=$?
  if grep -q 'LeakSanitizer has encountered a fatal error' "$scratch.log"; then
    echo "$name: LeakSanitizer's tracer failed (exit $status); fuzzing once more"
    fuzz "$@" && status=0 || status=$?
  fi
}
[[ ${status:-0} -eq 0 ]] || {
  tail -n 60 "$scratch.log"
  echo "$name: failed (exit $status); reproducer under $crashes"
  rm -f "$scratch.log"
  exit "$status"
}
runs=$(grep -E '^stat::number_of_executed_units' "$scratch.log" | awk '{print $2}')
echo "$name: ${runs:-?} inputs tried in ${seconds} s, no failure"
rm -f "$scratch.log"
