#!/usr/bin/env bash
# Whole processes against gzip: `tesmo -q --compress METHOD FILE.qcg` and
# `gzip -6 -c FILE.qcg > /dev/null`, in turn, on character files of 4 MiB of
# real-like art and of 4 MiB of random bytes: the median wall time of each
# over REPS runs after a warm-up run of each, and tesmo's over gzip's, for
# lz77 on both and auto with 3 calls on the art.
#
#   bench/compress_time.sh
#   REPS=21 bench/compress_time.sh
#   TESMO=/path/to/tesmo bench/compress_time.sh   # another binary
set -euo pipefail

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$bench_dir")
build=$repo/build/bench
reps=${REPS:-11}

die() { echo "compress_time.sh: $*" >&2; exit 1; }
command -v gzip >/dev/null || die "gzip is not on the PATH"

(cd "$repo" && cmake --preset bench >/dev/null)
if [[ -n ${TESMO:-} ]]; then
    [[ -f $TESMO && -x $TESMO ]] || die "$TESMO is not an executable file"
    tesmo=$(cd "$(dirname "$TESMO")" && pwd)/$(basename "$TESMO")
    (cd "$repo" && cmake --build --preset bench --target tesmo_make_inputs tesmo_measure >/dev/null)
else
    (cd "$repo" && cmake --build --preset bench >/dev/null)
    tesmo=$build/tesmo
fi

work=$(mktemp -d /tmp/tesmo-time-XXXXXX)
if [[ -z ${KEEP:-} ]]; then trap 'rm -rf "$work"' EXIT; else echo "keeping $work" >&2; fi
"$build/bench/tesmo_make_inputs" "$work" art4 random4

# The wall milliseconds of one run of a command, whose standard output goes to /dev/null.
run() {
    local result
    result=$("$build/bench/tesmo_measure" /dev/null "$@")
    [[ ${result##* } == 0 ]] || die "$* exited with status ${result##* }"
    echo "${result%% *}"
}

printf '%-7s %-22s %10s %10s %8s\n' data method "tesmo ms" "gzip ms" "ratio"
for row in "art4 lz77" "random4 lz77" "art4 auto:3"; do
    read -r data method <<<"$row"
    dir=$work/$data/in
    input=$(cd "$dir" && ls ./*.qcg)
    options=(--compress "$method")
    [[ $method == auto:* ]] && options=(--compress auto --max-calls "${method#auto:}")
    ours=() theirs=()
    for ((i = 0; i <= reps; i++)); do
        rm -f "$dir"/*.chr
        t=$(cd "$dir" && run "$tesmo" -q "${options[@]}" "$input")
        g=$(cd "$dir" && run gzip -6 -c "$input")
        if ((i > 0)); then ours+=("$t") theirs+=("$g"); fi
    done
    printf '%s\n' "${ours[@]}" >"$work/ours"
    printf '%s\n' "${theirs[@]}" >"$work/theirs"
    t=$(sort -n "$work/ours" | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
    g=$(sort -n "$work/theirs" | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
    awk -v data="$data" -v method="$method" -v t="$t" -v g="$g" \
        'BEGIN { printf "%-7s %-22s %10.1f %10.1f %7.2fx\n", data, method, t / 1e6, g / 1e6, t / g }'
done
