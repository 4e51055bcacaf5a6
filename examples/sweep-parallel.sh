#!/usr/bin/env bash
# A sweep cut into shards and run by GNU parallel, on this machine or, with
# SSH_LOGINS set, over ssh on several (each with gamatch-cli built at the same
# path, here or under the same folder name in the home folder):
#
#   examples/sweep-parallel.sh 8
#   SSH_LOGINS="4/alice@node1,4/alice@node2" examples/sweep-parallel.sh 16
#
# "4/" is how many shards may run at once on that machine. The shards come
# back into sweep/ and are merged into one results file, summary and report.
set -euo pipefail
shards=${1:-8}
cli=build/app/gamatch-cli/gamatch-cli
batch=(--seeds 1-200 --population 30,50,100 --truth 395,48,1.2352941176470589,8.5294117647058822 --quiet)
mkdir -p sweep

if [[ -n "${SSH_LOGINS:-}" ]]; then
  # --return fetches each shard's file, --cleanup removes it on the far side;
  # --workdir ... runs in a folder of the same name there.
  parallel --halt now,fail=1 -S "$SSH_LOGINS" --workdir ... --return "sweep/shard-{}.csv" --cleanup \
    "mkdir -p sweep && $cli ${batch[*]} --jobs 1 --shard {}/$shards --results sweep/shard-{}.csv >/dev/null" \
    ::: $(seq "$shards")
else
  # One thread per shard: parallel keeps one shard running per core.
  parallel --halt now,fail=1 --bar \
    "$cli ${batch[*]} --jobs 1 --shard {}/$shards --results sweep/shard-{}.csv >/dev/null" \
    ::: $(seq "$shards")
fi

"$cli" merge sweep/shard-*.csv --results sweep/all.csv --report sweep/report.svg
