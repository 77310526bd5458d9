#!/usr/bin/env bash
# Peak memory of `tesmo -q --compress METHOD` on the largest data part a
# stream holds (a character file of 16 MiB less 32 bytes of data), of
# real-like art and of random bytes, for every method, auto with each bound
# on its calls (auto:2 is `--compress auto --max-calls 2`) and some chains:
# three runs each, against the goal of the input's size + 32 MiB.
#
#   bench/compress_memory.sh
#   TESMO=/path/to/tesmo bench/compress_memory.sh   # another binary
#   METHODS="lz77 rle+lz77 auto:3" bench/compress_memory.sh   # some of them
#   METHODS=every RUNS=1 bench/compress_memory.sh   # every chain of 1 to 3 methods
set -euo pipefail

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$bench_dir")
build=$repo/build/bench
methods=(${METHODS:-none rle lz77 huffman4 huffman8 auto auto:2 auto:3 rle+lz77 lz77+huffman4 huffman8+rle
    rle+lz77+huffman4 lz77+lz77+huffman4 huffman4+lz77+lz77})
runs=${RUNS:-3}
if [[ ${methods[*]} == every ]]; then
    methods=(none auto auto:2 auto:3)
    joining=(rle lz77 huffman4 huffman8)
    for a in "${joining[@]}"; do
        methods+=("$a")
        for b in "${joining[@]}"; do
            methods+=("$a+$b")
            for c in "${joining[@]}"; do methods+=("$a+$b+$c"); done
        done
    done
fi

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

printf '%-7s %-18s %28s %11s\n' data method "peak RSS of $runs runs (MiB)" "limit"
for data in art16 noise16; do
    dir=$work/$data/in
    input=$(cd "$dir" && ls ./*.qcg)
    size=$(stat -c %s "$dir/$input")
    limit=$((size + 32 * 1048576))
    for method in "${methods[@]}"; do
        peaks=()
        options=(--compress "$method")
        [[ $method == auto:* ]] && options=(--compress auto --max-calls "${method#auto:}")
        for ((run = 1; run <= runs; run++)); do
            rm -f "$dir"/*.chr
            result=$(cd "$dir" && "$build/bench/tesmo_measure" ../tesmo.out "$tesmo" -q "${options[@]}" "$input")
            # A chain whose stage is over what a stream holds fails its file (status 1).
            [[ ${result##* } == 0 || ${result##* } == 1 ]] || die "$method on $data exited with status ${result##* }"
            peaks+=("$(echo "$result" | cut -d' ' -f2)")
            status=${result##* }
        done
        awk -v data="$data" -v method="$method" -v limit="$limit" -v runs="${peaks[*]}" -v status="$status" 'BEGIN {
            count = split(runs, kib, " "); most = 0; line = ""
            for (i = 1; i <= count; i++) {
                if (kib[i] > most) most = kib[i]
                line = line sprintf(" %8.1f", kib[i] / 1024)
            }
            printf "%-7s %-18s %s   %8.1f %s%s\n", data, method, line, limit / 1048576, most * 1024 <= limit ? "pass" : "MISS",
                status == 1 ? " (too large for a stream)" : ""
        }'
    done
done
