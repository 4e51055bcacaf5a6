#!/usr/bin/env bash
# A sweep cut into shards and run by GNU parallel, on this machine or, with
# SSH_LOGINS set, over ssh on several:
#
#   examples/sweep-parallel.sh 8
#   SSH_LOGINS="4/alice@node1,4/alice@node2" examples/sweep-parallel.sh 16
#
# "4/" is how many shards may run at once on that machine. Everything is
# named relative to the repository's top folder, where the script works:
# gamatch-cli as ./scripts/run.sh builds it (build/app/gamatch-cli), the
# stored pictures in data/, the shards in out/sweep/. Over ssh each machine
# needs a clone with gamatch-cli built at the same place under its home
# folder (--workdir ... runs there); the shards come back into out/sweep/
# and are merged into one results file, summary and report.
set -euo pipefail
shards=${1:-8}
cd "$(dirname "$0")/.."
cli=build/app/gamatch-cli/gamatch-cli
if [[ ! -x $cli ]]; then
  echo "$0: no $cli in $PWD: build it first (./scripts/run.sh, or ./scripts/build.sh build)" >&2
  exit 1
fi
if ! command -v parallel >/dev/null; then
  echo "$0: GNU parallel is not installed (./scripts/install-packages.sh installs it)" >&2
  exit 1
fi
batch=(--picture data/picture.bmp --template data/template.bmp --seeds 1-200 --population 30,50,100
       --truth 395,48,1.2352941176470589,8.5294117647058822 --quiet)
mkdir -p out/sweep

if [[ -n "${SSH_LOGINS:-}" ]]; then
  # --return fetches each shard's file, --cleanup removes it on the far side;
  # --workdir ... runs in a folder of the same name there.
  parallel --halt now,fail=1 -S "$SSH_LOGINS" --workdir ... --return "out/sweep/shard-{}.csv" --cleanup \
    "mkdir -p out/sweep && $cli ${batch[*]} --jobs 1 --shard {}/$shards --results out/sweep/shard-{}.csv >/dev/null" \
    ::: $(seq "$shards")
else
  # One thread per shard: parallel keeps one shard running per core.
  parallel --halt now,fail=1 --bar \
    "$cli ${batch[*]} --jobs 1 --shard {}/$shards --results out/sweep/shard-{}.csv >/dev/null" \
    ::: $(seq "$shards")
fi

"$cli" merge out/sweep/shard-*.csv --results out/sweep/all.csv --report out/sweep/report.svg
