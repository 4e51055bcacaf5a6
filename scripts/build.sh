#!/usr/bin/env bash
# Configures and builds one build tree: build.sh DIR [cmake options...]
# [--target T...]. Compiles through ccache when it is installed, so a second
# build of the same sources, in any clone on this machine, is quick.
set -euo pipefail
dir=$1
shift
root=$(cd "$(dirname "$0")/.." && pwd)
configure=()
targets=()
while [[ $# -gt 0 ]]; do
  if [[ $1 == --target ]]; then
    shift
    targets=("$@")
    break
  fi
  configure+=("$1")
  shift
done
launcher=()
if command -v ccache >/dev/null; then
  # Paths below the clone are hashed relative to it, so clones share the cache.
  export CCACHE_BASEDIR=$root
  # The test programs' precompiled header holds only system headers, and no
  # code reads __TIME__: without this ccache would cache none of them.
  export CCACHE_SLOPPINESS=pch_defines,time_macros
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "${configure[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)" ${targets[@]:+--target "${targets[@]}"}
