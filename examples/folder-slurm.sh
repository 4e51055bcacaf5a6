#!/usr/bin/env bash
# A folder of photographs as a Slurm job array: each array task searches
# every N-th picture of the same folder on one node, with as many threads as
# Slurm gives it. Submit from the repository's top folder once gamatch-cli
# is built, with the folder on a file system every node sees:
#
#   mkdir -p out/folder && sbatch --array=1-20 examples/folder-slurm.sh photos/ logo.png
#
# then, when every task has finished, merge the shards on any machine:
#
#   build/app/gamatch-cli/gamatch-cli merge out/folder/shard-*.csv --results out/folder/all.csv
#
#SBATCH --job-name=gamatch-folder
#SBATCH --cpus-per-task=4
#SBATCH --time=01:00:00
#SBATCH --output=out/folder/slurm-%A_%a.log
set -euo pipefail

folder=${1:?usage: sbatch --array=1-N $0 FOLDER TEMPLATE}
templ=${2:?usage: sbatch --array=1-N $0 FOLDER TEMPLATE}
shards=${SLURM_ARRAY_TASK_COUNT:?submit with sbatch --array=1-N}
shard=${SLURM_ARRAY_TASK_ID:?submit with sbatch --array=1-N}
# Arrays numbered from 0 (--array=0-19) still make shards 1 to N.
shard=$((shard - ${SLURM_ARRAY_TASK_MIN:-1} + 1))

cd "${SLURM_SUBMIT_DIR:-.}"
cli=build/app/gamatch-cli/gamatch-cli
if [[ ! -x $cli ]]; then
  echo "$0: submit from the repository's top folder, with $cli built" >&2
  exit 1
fi

# The same folder, template, options and seed in every task; only --shard
# differs. Exit status 3 (some pictures could not be read) still wrote every row.
"$cli" "$folder" --template "$templ" --robust --seed 1 \
  --jobs "${SLURM_CPUS_PER_TASK:-1}" --quiet \
  --shard "$shard/$shards" --results "out/folder/shard-$shard.csv" >/dev/null || [ $? -eq 3 ]
