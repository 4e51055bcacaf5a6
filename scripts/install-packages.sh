#!/usr/bin/env bash
# Installs the Debian packages that gamatch needs for one purpose:
#   install-packages.sh run     build and run the programs and the Python
#                               module (the default)
#   install-packages.sh test    also build and run every test, sanitizers
#                               and fuzzers included
#   install-packages.sh tools   also run the Python tools that make and
#                               measure the benchmark sets
# Quick when everything is already there.
set -euo pipefail

run_packages=(
  g++ cmake make pkg-config ccache
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins libgl-dev libx11-dev libxcb1-dev libcli11-dev libhwy-dev
  libopencv-core-dev libopencv-imgproc-dev
  fonts-liberation2
  python3-dev pybind11-dev python3-pybind11 python3-numpy
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick parallel
  clang libclang-rt-14-dev lld
  python3-pytest python3-pil
)
tools_packages=(
  python3-opencv python3-skimage python3-matplotlib
)

packages=("${run_packages[@]}")
case "${1:-run}" in
  run) ;;
  test) packages+=("${test_packages[@]}") ;;
  tools) packages+=("${test_packages[@]}" "${tools_packages[@]}") ;;
  *) echo "usage: $0 [run|test|tools]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
