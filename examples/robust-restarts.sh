#!/usr/bin/env bash
# A worked experiment: how the share of runs that find the template grows
# with the restarts of the robust search. One photograph of the benchmark
# set (coffee, with its contrast-changed template, at the placement
# data/benchmark/truths.csv gives), 20 seeds for each of 1 to 64 restarts,
# judged as the benchmark judges (1.5 px, 0.03, 1 degree), each run with
# every one of its restarts (--all-restarts). Then the same
# runs judged again, without running them, by a sixth of that tolerance.
# About a minute of CPU in all.
#
#   examples/robust-restarts.sh [OUTPUT_FOLDER]
#
# Run from anywhere once gamatch-cli is built (./scripts/run.sh builds it
# into build/); GAMATCH_CLI names another build, JOBS the threads. Writes
# results.csv and report.png into OUTPUT_FOLDER, by default
# out/robust-restarts under the repository's top folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${GAMATCH_CLI:-$root/build/app/gamatch-cli/gamatch-cli}
out=${1:-$root/out/robust-restarts}
if [[ ! -x $cli ]]; then
  echo "$0: no gamatch-cli at $cli: build it first (./scripts/run.sh, or ./scripts/build.sh build)" >&2
  exit 1
fi

case_name=coffee_contrast
benchmark=$root/data/benchmark
IFS=, read -r _ picture _ _ template _ _ _ x y scale angle _ < <(grep "^$case_name," "$benchmark/truths.csv")

mkdir -p "$out"
"$cli" --robust --picture "$benchmark/$picture" --template "$benchmark/$template" \
  --truth "$x,$y,$scale,$angle" --tolerance 1.5,0.03,1 \
  --restarts 1,2,4,8,16,32,64 --all-restarts --seeds 1-20 --jobs "${JOBS:-$(nproc)}" --quiet \
  --results "$out/results.csv" --report "$out/report.png"

echo
echo "The same runs judged within 0.25 px, 0.005 and 0.2 degrees:"
"$cli" merge "$out/results.csv" --tolerance 0.25,0.005,0.2
