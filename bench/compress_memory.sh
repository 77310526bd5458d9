#!/usr/bin/env bash
# Peak memory of `tesmo -q --compress METHOD` on the largest data part a
# stream holds (a character file of 16 MiB less 32 bytes of data), of
# real-like art and of random bytes, for every method: three runs each,
# against the goal of the input's size + 32 MiB.
#
#   bench/compress_memory.sh
#   TESMO=/path/to/tesmo bench/compress_memory.sh   # another binary
#   METHODS="lz77 rle" bench/compress_memory.sh     # some methods
set -euo pipefail

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$bench_dir")
build=$repo/build/bench
methods=(${METHODS:-none rle lz77 huffman4 huffman8 auto})

die() { echo "compress_memory.sh: $*" >&2; exit 1; }

(cd "$repo" && cmake --preset bench >/dev/null)
if [[ -n ${TESMO:-} ]]; then
    [[ -f $TESMO && -x $TESMO ]] || die "$TESMO is not an executable file"
    tesmo=$(cd "$(dirname "$TESMO")" && pwd)/$(basename "$TESMO")
    (cd "$repo" && cmake --build --preset bench --target tesmo_make_inputs tesmo_measure >/dev/null)
else
    (cd "$repo" && cmake --build --preset bench >/dev/null)
    tesmo=$build/tesmo
fi

# No dot in the folder name: tesmo cuts output names at the first dot.
work=$(mktemp -d /tmp/tesmo-memory-XXXXXX)
if [[ -z ${KEEP:-} ]]; then trap 'rm -rf "$work"' EXIT; else echo "keeping $work" >&2; fi
"$build/bench/tesmo_make_inputs" "$work" art16 noise16

printf '%-7s %-9s %28s %11s\n' data method "peak RSS of 3 runs (MiB)" "limit"
for data in art16 noise16; do
    dir=$work/$data/in
    input=$(cd "$dir" && ls ./*.qcg)
    size=$(stat -c %s "$dir/$input")
    limit=$((size + 32 * 1048576))
    for method in "${methods[@]}"; do
        peaks=()
        for run in 1 2 3; do
            rm -f "$dir"/*.chr
            result=$(cd "$dir" && "$build/bench/tesmo_measure" ../tesmo.out "$tesmo" -q --compress "$method" "$input")
            [[ ${result##* } == 0 ]] || die "$method on $data exited with status ${result##* }"
            peaks+=("$(echo "$result" | cut -d' ' -f2)")
        done
        awk -v data="$data" -v method="$method" -v limit="$limit" -v runs="${peaks[*]}" 'BEGIN {
            split(runs, kib, " "); most = 0
            for (i = 1; i <= 3; i++) if (kib[i] > most) most = kib[i]
            printf "%-7s %-9s %8.1f %8.1f %8.1f   %8.1f %s\n", data, method, kib[1] / 1024, kib[2] / 1024, kib[3] / 1024,
                limit / 1048576, most * 1024 <= limit ? "pass" : "MISS"
        }'
    done
done
