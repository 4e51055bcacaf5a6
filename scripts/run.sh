#!/usr/bin/env bash
# Installs what is needed, builds in Release and starts the window. Without a
# display it runs the headless search on the stored pictures instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-packages.sh"
"$root/scripts/build.sh" "$root/build" -DGAMATCH_BUILD_TESTS=OFF -DGAMATCH_BUILD_BENCHMARKS=OFF

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec "$root/build/app/gamatch/gamatch" "$@"
fi
echo "No display found: running the headless search on the stored pictures instead (picture in gamatch-result.png)."
exec "$root/build/app/gamatch-cli/gamatch-cli" --annotate gamatch-result.png "$@"
