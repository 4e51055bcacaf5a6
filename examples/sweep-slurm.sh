#!/usr/bin/env bash
# A sweep as a Slurm job array: each array task runs one shard of the same
# batch on one node, with as many threads as Slurm gives it. Submit from the
# repository's top folder once gamatch-cli is built (./scripts/run.sh builds
# it into build/); Slurm runs a copy of this script, so it finds everything
# from the folder it was submitted in:
#
#   mkdir -p out/sweep && sbatch --array=1-20 examples/sweep-slurm.sh
#
# then, when every task has finished, merge the shards on any machine:
#
#   build/app/gamatch-cli/gamatch-cli merge out/sweep/shard-*.csv \
#       --results out/sweep/all.csv --report out/sweep/report.svg
#
#SBATCH --job-name=gamatch-sweep
#SBATCH --cpus-per-task=4
#SBATCH --time=01:00:00
#SBATCH --output=out/sweep/slurm-%A_%a.log
set -euo pipefail

shards=${SLURM_ARRAY_TASK_COUNT:?submit with sbatch --array=1-N}
shard=${SLURM_ARRAY_TASK_ID:?submit with sbatch --array=1-N}
# Arrays numbered from 0 (--array=0-19) still make shards 1 to N.
shard=$((shard - ${SLURM_ARRAY_TASK_MIN:-1} + 1))

cd "${SLURM_SUBMIT_DIR:-.}"
cli=build/app/gamatch-cli/gamatch-cli
if [[ ! -x $cli || ! -f data/picture.bmp ]]; then
  echo "$0: submit from the repository's top folder, with $cli built" >&2
  exit 1
fi

# The whole batch, spelt the same in every task; only --shard differs.
exec "$cli" --picture data/picture.bmp --template data/template.bmp \
  --seeds 1-1000 --population 30,50,100 --cross-rate 0.6,0.8 --mutation-rate 0.01,0.03 \
  --truth 395,48,1.2352941176470589,8.5294117647058822 \
  --jobs "${SLURM_CPUS_PER_TASK:-1}" --quiet \
  --shard "$shard/$shards" --results "out/sweep/shard-$shard.csv"
