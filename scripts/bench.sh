#!/usr/bin/env bash
# Builds the benchmarks (optimised, in build-bench/) and runs every one of them; each prints the
# ratio of Vorlix against its baseline measured in the same run.
#   scripts/bench.sh [benchmark-name ...]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -G Ninja -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVORLIX_BENCH=ON >/dev/null
cmake --build build-bench -j "${VORLIX_JOBS:-2}"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  names=($(cd build-bench && find . -path ./dist -prune -o -type f -name '*_bench' -perm -u+x -print | sort))
fi
for b in "${names[@]}"; do
  exe=$(find build-bench -path build-bench/dist -prune -o -type f -name "$(basename "$b")" -perm -u+x -print | head -1)
  echo "== $(basename "$exe") =="
  VORLIX_DIST="$PWD/build-bench/dist" "$exe"
done
