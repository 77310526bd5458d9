#!/bin/bash
# tpack's benchmark on a folder of character files (the shared corpus by
# default, /work/shared/corpus): the streams' total bytes; the cycles a byte
# that unpacking each takes in the emulator, a row a file (ROM to work RAM,
# and to video memory 16 bits at a time; the BIOS's LZ77 beside them), with
# their medians and their totals over all the bytes; the encoder's time
# against xz -6 on the same data parts (alternating, three runs each); and
# the encoder's peak memory on 16 MiB of tile-like characters.
#   bench/tpack.sh [<folder of .qcg files>]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
corpus=$(cd "${1:-/work/shared/corpus}" && pwd)
cd "$top"
cmake --preset bench >/dev/null && cmake --build --preset bench --target tesmo_tpack_bench tesmo_measure >/dev/null
cmake --preset release >/dev/null && cmake --build --preset release --target tesmo_tpack_cases tesmo_tpack_check >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/data"
for file in "$corpus"/*.qcg; do tail -c +37 "$file" >"$work/data/$(basename "$file" .qcg)"; done
files=("$work"/data/*)
echo "data parts: ${#files[@]} files, $(cat "${files[@]}" | wc -c) bytes"
echo "tpack streams: $(build/bench/bench/tesmo_tpack_bench "${files[@]}") bytes"

cmake -DWORK="$work/emulator" -DSOURCE_DIR="$top" -DCASES="$top/build/release/tests/tesmo_tpack_cases" \
      -DCHECKER="$top/build/release/tests/tesmo_tpack_check" "-DDATA=$(IFS=';'; echo "${files[*]}")" \
      -P "$top/tests/hardware/tpack/tpack_hardware_test.cmake" 2>&1 | sed '/^$/d'

measure=build/bench/bench/tesmo_measure
for run in 1 2 3; do
  read -r tpack _ _ < <("$measure" /dev/null build/bench/bench/tesmo_tpack_bench "${files[@]}")
  read -r xz _ _ < <("$measure" /dev/null xz -6 -c "${files[@]}")
  awk -v t="$tpack" -v x="$xz" -v r="$run" 'BEGIN { printf "encode run %d: tpack %.3f s, xz -6 %.3f s, ratio %.2f\n", r, t / 1e9, x / 1e9, t / x }'
done
read -r _ peak _ < <("$measure" /dev/null build/bench/bench/tesmo_tpack_bench --tile-like 16)
echo "peak memory, 16 MiB of tile-like characters: $((peak / 1024)) MiB (input 16 MiB + 32 MiB = 48 MiB allowed)"
