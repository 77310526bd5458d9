#!/usr/bin/env bash
# Builds tesmo (Release, "bench" preset), generates the inputs in a temporary
# folder, times tesmo against cp and a std::filesystem copy floor, and prints
# a table with the targets as pass/miss. The build workload times clean
# CMake+Ninja builds of 2,000 assets: through tesmo_add_assets, one cp per
# asset and tesmo alone per asset.
#
#   bench/run.sh            # 9 alternating runs of each side per workload
#   REPS=11 bench/run.sh    # more runs on a busy machine
#   KEEP=1 bench/run.sh     # keep the generated folder for a look afterwards
#   WORKLOADS="batch anm16" bench/run.sh   # a subset
#   TESMO=/path/to/tesmo bench/run.sh      # time that binary, build only the helpers
#   BASELINE=/path/to/old/tesmo bench/run.sh   # also time it, as a fourth side "base"
#   FLOOR_THREADS=4 DEFLATE_THREADS=6 bench/run.sh  # the parallel floors' threads
set -euo pipefail

reps=${REPS:-9}
# The parallel floors take as many threads as tesmo does: a batch's files on
# up to four, a picture's deflate blocks on up to six.
cores=$(nproc)
floor_threads=${FLOOR_THREADS:-$((cores < 4 ? cores : 4))}
deflate_threads=${DEFLATE_THREADS:-$((cores < 6 ? cores : 6))}
all_workloads="batch cells chr64 preview scn16 anm4 anm8 anm16 anm16q anm16s anmrec previews build"
workloads=(${WORKLOADS:-$all_workloads})
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$bench_dir")

die() { echo "run.sh: $*" >&2; exit 1; }

# The build workload has sides of its own; the others share one table.
file_workloads=()
build_workload=
for wl in "${workloads[@]}"; do
    [[ " $all_workloads " == *" $wl "* ]] || die "no workload named $wl (known: $all_workloads)"
    if [[ $wl == build ]]; then build_workload=1; else file_workloads+=("$wl"); fi
done
[[ -z $build_workload ]] || command -v ninja >/dev/null || die "the build workload needs ninja"
# Absolute paths: the runs start in the input folders.
abs_binary() {
    [[ -f $1 && -x $1 ]] || die "$1 is not an executable file"
    echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
}
[[ -n ${TESMO:-} ]] && TESMO=$(abs_binary "$TESMO")
[[ -n ${BASELINE:-} ]] && BASELINE=$(abs_binary "$BASELINE")

build=$repo/build/bench
(cd "$repo" && cmake --preset bench >/dev/null)
if [[ -n ${TESMO:-} ]]; then
    echo "== building the helpers (preset bench); timing $TESMO" >&2
    helpers=(tesmo_copy_floor tesmo_deflate_floor tesmo_measure tesmo_make_inputs)
    # The build workload installs this tree's package, the tool among its files.
    [[ -n $build_workload ]] && helpers+=(tesmo)
    (cd "$repo" && cmake --build --preset bench --target "${helpers[@]}" >/dev/null)
    tesmo=$TESMO
else
    echo "== building (preset bench)" >&2
    (cd "$repo" && cmake --build --preset bench >/dev/null)
    tesmo=$build/tesmo
fi
base=${BASELINE:-}
[[ -n $base ]] && echo "== baseline: $base" >&2
floor=$build/bench/tesmo_copy_floor
deflate_floor=$build/bench/tesmo_deflate_floor
measure=$build/bench/tesmo_measure

# No dot in the folder name: tesmo cuts output names at the first dot.
work=$(mktemp -d /tmp/tesmo-bench-XXXXXX)
if [[ -z ${KEEP:-} ]]; then trap 'rm -rf "$work"' EXIT; else echo "keeping $work" >&2; fi

echo "== generating inputs in $work" >&2
"$build/bench/tesmo_make_inputs" "$work" "${workloads[@]}"
sync

# Removes what a side wrote last time, so every run creates new files; its
# console file too, or the next run's truncation of the old listing (4.3 MB
# for anm16, some 6 ms of freeing blocks) would be timed as that side's work.
clean() {
    local side=$1 dir=$work/$2
    rm -f "$dir/$side.out"
    case $side in
        # Both builds write the same outputs beside the inputs; so does the
        # floor of previews, which is tesmo without pictures.
        tesmo | base) (cd "$dir/in" && xargs rm -f <../outputs.txt && rm -f ./*.png) ;;
        cp) rm -rf "$dir/cp" && mkdir "$dir/cp" ;;
        floor | pfloor)
            case $2 in
                preview) rm -f "$dir/$side.z" ;;
                previews) (cd "$dir/in" && xargs rm -f <../outputs.txt) ;;
                *) find "$dir/in" -maxdepth 1 -name '*.copy' -delete ;;
            esac ;;
    esac
}

# One run of one side, all inputs of the workload on one command line;
# appends "wall_ns peak_kib exit" to the side's times file.
run() {
    local side=$1 wl=$2 dir=$work/$2 names result
    mapfile -t names <"$dir/inputs.txt"
    # The preview and previews workloads draw pictures; anm16q is anm16
    # without the console.
    [[ ($wl == preview || $wl == previews) && ($side == tesmo || $side == base) ]] && names=(--preview "${names[@]}")
    [[ $wl == anm16q && ($side == tesmo || $side == base) ]] && names=(-q "${names[@]}")
    clean "$side" "$wl"
    sync
    cd "$dir/in"
    case $side in
        tesmo) result=$("$measure" ../tesmo.out "$tesmo" "${names[@]}") ;;
        cp) result=$("$measure" ../cp.out cp -- "${names[@]}" ../cp/) ;;
        floor)
            case $wl in
                # zlib's fastest level on the picture's filtered rows, which
                # tells the time of its deflate alone.
                preview)
                    result=$("$measure" ../floor.out "$deflate_floor" ../rows.bin ../floor.z)
                    result="$(cat ../floor.out) ${result#* }" ;;
                previews) result=$("$measure" ../floor.out "$tesmo" "${names[@]}") ;;
                *) result=$("$measure" ../floor.out "$floor" "${names[@]}") ;;
            esac ;;
        # The same floors on as many threads as tesmo takes: the picture's
        # rows in its blocks of 128 KiB, a batch's files side by side.
        pfloor)
            case $wl in
                preview)
                    result=$("$measure" ../pfloor.out "$deflate_floor" ../rows.bin ../pfloor.z 1 "$deflate_threads" 131072)
                    result="$(cat ../pfloor.out) ${result#* }" ;;
                *) result=$("$measure" ../pfloor.out "$floor" -j "$floor_threads" "${names[@]}") ;;
            esac ;;
        base) result=$("$measure" ../base.out "$base" "${names[@]}") ;;
    esac
    cd - >/dev/null
    [[ ${result##* } == 0 ]] || die "$side on $wl exited with status ${result##* }"
    echo "$result" >>"$dir/$side.times"
}

# A build (tesmo or base) must convert every input exactly as expected and
# report no failure. Called right after that side's run: the other build
# overwrites the same outputs.
check_build() {
    local side=$1 wl=$2 dir=$work/$2 count converted failures out
    count=$(wc -l <"$dir/inputs.txt")
    while read -r out; do
        cmp -s "$dir/in/$out" "$dir/expect/$out" || die "$side on $wl: $out missing or not as expected"
    done <"$dir/outputs.txt"
    if [[ $wl == anm16q ]]; then
        [[ ! -s $dir/$side.out ]] || die "$side on $wl: -q printed something"
        return
    fi
    converted=$(LC_ALL=C grep -c -e 'qcg -> chr' -e 'qcl -> pal' -e 'qsc -> scn' -e 'qce -> anm' "$dir/$side.out" || true)
    [[ $converted == "$count" ]] || die "$side on $wl: $converted converted lines for $count inputs"
    # Every failure message holds the Shift-JIS bytes of "ファイル" or "ありません".
    failures=$(LC_ALL=C grep -c -a -e $'\x83\x74\x83\x40\x83\x43\x83\x8B' -e $'\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1' \
        "$dir/$side.out" || true)
    [[ $failures == 0 ]] || die "$side on $wl: $failures failure messages on the console"
    if [[ $wl == preview || $wl == previews ]]; then
        while read -r out; do
            [[ $(head -c 8 "$dir/in/$out.png" | od -An -tx1 | tr -d ' ') == 89504e470d0a1a0a ]] ||
                die "$side on $wl: no PNG $out.png"
        done <"$dir/outputs.txt"
    fi
}

# cp and the floor must have copied every input (the floor of previews
# converted every one, that of the preview deflated its rows).
check_copies() {
    local wl=$1 dir=$work/$1 count out
    count=$(wc -l <"$dir/inputs.txt")
    [[ $(ls "$dir/cp" | wc -l) == "$count" ]] || die "$wl: cp copied too few files"
    case $wl in
        preview) [[ -s $dir/floor.z && -s $dir/pfloor.z ]] || die "$wl: a deflate floor wrote nothing" ;;
        previews)
            while read -r out; do
                cmp -s "$dir/in/$out" "$dir/expect/$out" || die "$wl: tesmo without pictures: $out not as expected"
            done <"$dir/outputs.txt" ;;
        *) [[ $(cd "$dir/in" && ls ./*.copy | wc -l) == "$count" ]] || die "$wl: copy floor copied too few files" ;;
    esac
}

# The bytes of a PNG's IDAT chunks: its zlib stream.
idat_bytes() {
    od -An -v -tu1 "$1" | tr -s ' ' '\n' | grep -v '^$' | awk '
        { b[NR] = $1 }
        END {
            for (at = 9; at + 8 <= NR; at += 12 + n) {
                n = ((b[at] * 256 + b[at + 1]) * 256 + b[at + 2]) * 256 + b[at + 3]
                if (b[at + 4] == 73 && b[at + 5] == 68 && b[at + 6] == 65 && b[at + 7] == 84) total += n
            }
            print total
        }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The workloads whose files tesmo spreads over its threads get a parallel floor.
has_parallel_floor() { [[ $1 == batch || $1 == cells || $1 == preview ]]; }
for wl in "${file_workloads[@]}"; do
    echo "== $wl: warm-up and check" >&2
    wl_sides=(tesmo cp floor)
    has_parallel_floor "$wl" && wl_sides+=(pfloor)
    [[ -n $base ]] && wl_sides+=(base)
    n=${#wl_sides[@]}
    for side in "${wl_sides[@]}"; do
        run "$side" "$wl"
        [[ $side == tesmo || $side == base ]] && check_build "$side" "$wl"
        # The picture's stream is measured as tesmo writes it; base overwrites it.
        [[ $side == tesmo && $wl == preview ]] && idat_bytes "$work/preview/in/big.chr.png" >"$work/preview/picture.bytes"
    done
    check_copies "$wl"
    if has_parallel_floor "$wl" && [[ $wl != preview ]]; then
        [[ $(cd "$work/$wl/in" && ls ./*.copy | wc -l) == $(wc -l <"$work/$wl/inputs.txt") ]] ||
            die "$wl: the parallel copy floor copied too few files"
    fi
    rm -f "$work/$wl"/*.times
    echo "== $wl: $reps alternating runs of each side" >&2
    for ((r = 0; r < reps; r++)); do
        # Rotates the order, so no side always runs right after another.
        for ((k = 0; k < n; k++)); do run "${wl_sides[(r + k) % n]}" "$wl"; done
    done
done

# The build workload: one generated CMake+Ninja project (bench/build_project),
# configured once per side, each run a clean build (ninja -t clean first, not
# timed) by one ninja with its default parallelism. The package that
# tesmo_add_assets comes from is this tree's, installed with the tesmo timed.
build_sides=(assets cp tesmo)
if [[ -n $build_workload ]]; then
    dir=$work/build
    prefix=$work/prefix
    (cd "$repo" && cmake --install "$build" --prefix "$prefix" --component tesmo >/dev/null)
    cp -f "$tesmo" "$prefix/bin/tesmo"
    for side in "${build_sides[@]}"; do
        cmake --no-warn-unused-cli -S "$bench_dir/build_project" -B "$dir/$side" -G Ninja -DMODE="$side" -DWORK="$dir" \
            -DCMAKE_PREFIX_PATH="$prefix" -DTESMO="$prefix/bin/tesmo" >/dev/null
    done
fi

run_build() {
    local side=$1 dir=$work/build result
    ninja -C "$dir/$side" -t clean >/dev/null
    sync
    result=$("$measure" "$dir/$side.out" ninja -C "$dir/$side")
    [[ ${result##* } == 0 ]] || die "build with $side exited with status ${result##* }: $(tail -5 "$dir/$side.out")"
    echo "$result" >>"$dir/$side.times"
}

# Every output as expected (cp: a copy of its input under each output name).
check_build_outputs() {
    local side=$1 dir=$work/build
    if [[ $side == cp ]]; then
        [[ $(ls "$dir/cp/out" | wc -l) == $(wc -l <"$dir/inputs.txt") ]] || die "build with cp: too few copies"
    else
        diff -rq "$dir/$side/out" "$dir/expect" >/dev/null || die "build with $side: outputs not as expected"
    fi
}

if [[ -n $build_workload ]]; then
    echo "== build: warm-up and check" >&2
    for side in "${build_sides[@]}"; do
        run_build "$side"
        check_build_outputs "$side"
    done
    rm -f "$work/build"/*.times
    echo "== build: $reps alternating clean builds of each side" >&2
    for ((r = 0; r < reps; r++)); do
        for ((k = 0; k < ${#build_sides[@]}; k++)); do run_build "${build_sides[(r + k) % ${#build_sides[@]}]}"; done
    done
fi

# One line per workload: name inputs total_bytes largest_bytes tesmo_ms cp_ms floor_ms peak_kib pfloor_ms|- [base_ms]
results=$work/results.txt
: >"$results"
for wl in "${file_workloads[@]}"; do
    dir=$work/$wl
    sizes=$(cd "$dir/in" && xargs stat -c %s <../inputs.txt | awk '{ t += $1; if ($1 > m) m = $1 } END { print t, m }')
    t=$(awk '{ print $1 / 1e6 }' "$dir/tesmo.times" | median)
    c=$(awk '{ print $1 / 1e6 }' "$dir/cp.times" | median)
    f=$(awk '{ print $1 / 1e6 }' "$dir/floor.times" | median)
    rss=$(awk '$2 > m { m = $2 } END { print m }' "$dir/tesmo.times")
    p=-
    [[ -f $dir/pfloor.times ]] && p=$(awk '{ print $1 / 1e6 }' "$dir/pfloor.times" | median)
    b=
    [[ -n $base && -f $dir/base.times ]] && b=$(awk '{ print $1 / 1e6 }' "$dir/base.times" | median)
    echo "$wl $(wc -l <"$dir/inputs.txt") $sizes $t $c $f $rss $p $b" >>"$results"
done

echo
echo "tesmo benchmark: median wall time of $reps alternating runs per side; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "parallel floors: the atomic copy on $floor_threads threads, the picture's deflate blocks on $deflate_threads"
[[ -n $base ]] && echo "tesmo: $tesmo; base: $base"
if [[ -n $build_workload ]]; then
    dir=$work/build
    a=$(awk '{ print $1 / 1e6 }' "$dir/assets.times" | median)
    c=$(awk '{ print $1 / 1e6 }' "$dir/cp.times" | median)
    t=$(awk '{ print $1 / 1e6 }' "$dir/tesmo.times" | median)
    echo
    echo "build: clean CMake+Ninja builds of $(wc -l <"$dir/inputs.txt") assets, one build step each, ninja -j$(($(nproc) + 2))"
    awk -v a="$a" -v c="$c" -v t="$t" 'BEGIN {
        printf "  %-18s %9.1f ms  %6.2fx cp\n", "tesmo_add_assets", a, a / c
        printf "  %-18s %9.1f ms\n", "one cp per asset", c
        printf "  %-18s %9.1f ms  %6.2fx cp\n", "tesmo alone", t, t / c
        printf "targets:\n  %-4s build tesmo_add_assets/cp <= 1.25x  %.2fx\n", (a / c <= 1.25) ? "pass" : "MISS", a / c
    }'
fi
((${#file_workloads[@]})) || exit 0
echo
picture_bytes=0 level1_bytes=0
if [[ " ${file_workloads[*]} " == *" preview "* ]]; then
    picture_bytes=$(cat "$work/preview/picture.bytes")
    level1_bytes=$(stat -c %s "$work/preview/floor.z")
fi
awk -v with_base="${base:+1}" -v picture_bytes="$picture_bytes" -v level1_bytes="$level1_bytes" '
function mib(b) { return sprintf("%.1f MiB", b / 1048576) }
BEGIN {
    printf "%-7s %6s %11s %10s %9s %9s %9s %8s %8s %9s %8s", "work", "files", "input", "largest", "tesmo ms", "cp ms", "floor ms",
        "t/cp", "t/floor", "pfloor ms", "t/pfloor"
    if (with_base) printf " %9s %8s", "base ms", "t/base"
    printf " %10s %10s\n", "peak RSS", "RSS limit"
}
{
    wl = $1; order[NR] = wl; t = $5; c = $6; f = $7; rss = $8 * 1024; p = $9
    limit = $4 + 8 * 1048576  # one file at a time: the largest input bounds the memory
    printf "%-7s %6d %11s %10s %9.2f %9.2f %9.2f %7.2fx %7.2fx", wl, $2, mib($3), mib($4), t, c, f, t / c, t / f
    if (p != "-") { printf " %9.2f %7.2fx", p, t / p; ratio_pfloor[wl] = t / p }
    else printf " %9s %8s", "-", "-"
    if (with_base && $10 != "") printf " %9.2f %7.2fx", $10, t / $10
    else if (with_base) printf " %9s %8s", "-", "-"
    printf " %10s %10s\n", mib(rss), mib(limit)
    ratio_cp[wl] = t / c; ratio_floor[wl] = t / f; time[wl] = t; rss_of[wl] = rss; mem_ok[wl] = rss <= limit; mem[wl] = mib(rss) " <= " mib(limit)
}
function verdict(ok) { return ok ? "pass" : "MISS" }
END {
    print ""
    print "targets:"
    # Most tesmo may take against cp, per workload.
    n = split("batch 1.0 cells 1.0 chr64 1.1 scn16 2.0 anm4 2.0 anm8 2.0 anm16 1.2 anm16q 1.05 anm16s 1.2", goal, " ")
    for (i = 1; i < n; i += 2) {
        wl = goal[i]; most = goal[i + 1]
        if (!(wl in time)) continue
        printf "  %-4s %-8s tesmo/cp <= %.2fx              %.2fx\n", verdict(ratio_cp[wl] <= most + 0), wl, most, ratio_cp[wl]
        if (wl == "batch" && (wl in ratio_pfloor))
            printf "  %-4s batch    tesmo/parallel atomic floor <= 1.05x   %.2fx\n", verdict(ratio_pfloor[wl] <= 1.05), ratio_pfloor[wl]
    }
    if ("preview" in time) {
        # The floor is zlib level 1 deflating the rows of the picture, and nothing else.
        printf "  %-4s preview  tesmo/parallel deflate floor <= 1.0x   %.2fx\n", verdict(ratio_pfloor["preview"] <= 1.0),
            ratio_pfloor["preview"]
        printf "  %-4s preview  picture <= level 1 stream     %d <= %d bytes\n", verdict(picture_bytes <= level1_bytes),
            picture_bytes, level1_bytes
    }
    if ("previews" in time)
        printf "       previews with/without --preview         %.2fx\n", ratio_floor["previews"]
    for (i = 1; i <= NR; i++) printf "  %-4s %-7s peak RSS <= largest input + 8 MiB   %s\n", verdict(mem_ok[order[i]]), order[i], mem[order[i]]
    if (("preview" in time) && ("chr64" in time)) {
        # Rows are drawn and compressed as they go: the picture is never whole.
        more = rss_of["preview"] - rss_of["chr64"]
        printf "  %-4s preview peak RSS <= chr64 + 16 MiB   %+.1f MiB\n", verdict(more <= 16 * 1048576), more / 1048576
    }
    if (("anm4" in time) && ("anm8" in time) && ("anm16" in time)) {
        # Doubling the size should double the time, give or take fixed costs and noise.
        a = time["anm8"] / time["anm4"]; b = time["anm16"] / time["anm8"]
        printf "  %-4s cell time linear: t8/t4, t16/t8 <= 2.2   %.2f, %.2f\n", verdict(a <= 2.2 && b <= 2.2), a, b
    }
}' "$results"
