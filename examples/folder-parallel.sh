#!/usr/bin/env bash
# A folder of photographs searched for one template, cut into shards and run
# by GNU parallel, on this machine or, with SSH_LOGINS set, over ssh on
# several; the shards are merged into one results file:
#
#   examples/folder-parallel.sh photos/ logo.png 8
#   SSH_LOGINS="4/alice@node1,4/alice@node2" examples/folder-parallel.sh photos/ logo.png 16
#
# Every shard lists the same folder and takes every N-th picture of it, so
# each machine needs the folder at the same path (a shared file system, or
# a copy). Each picture is searched with the same seed in every shard: the
# merged file is the one a single run over the whole folder writes, bar the
# timing columns. Run from the repository's top folder, with gamatch-cli
# built (./scripts/run.sh or ./scripts/build.sh build).
set -euo pipefail
folder=${1:?usage: $0 FOLDER TEMPLATE [SHARDS]}
templ=${2:?usage: $0 FOLDER TEMPLATE [SHARDS]}
shards=${3:-8}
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
search=(--template "$templ" --robust --seed 1 --jobs 1 --quiet)
mkdir -p out/folder

# Exit status 3 (some pictures could not be read) is a result, not a failure:
# the shard still wrote every row, and the merge reports them.
if [[ -n "${SSH_LOGINS:-}" ]]; then
  parallel --halt now,fail=1 -S "$SSH_LOGINS" --workdir ... --return "out/folder/shard-{}.csv" --cleanup \
    "mkdir -p out/folder && $cli $(printf '%q ' "$folder" "${search[@]}") --shard {}/$shards \
     --results out/folder/shard-{}.csv >/dev/null || [ \$? -eq 3 ]" ::: $(seq "$shards")
else
  # One thread per shard: parallel keeps one shard running per core.
  parallel --halt now,fail=1 --bar \
    "$cli $(printf '%q ' "$folder" "${search[@]}") --shard {}/$shards --results out/folder/shard-{}.csv \
     >/dev/null || [ \$? -eq 3 ]" ::: $(seq "$shards")
fi

"$cli" merge out/folder/shard-*.csv --results out/folder/all.csv || [ $? -eq 3 ]
