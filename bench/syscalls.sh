#!/usr/bin/env bash
# Counts the system calls tesmo makes converting one workload's inputs (the
# batch by default) in one process, in total and per input file, by call name.
#
#   bench/syscalls.sh                      # build/bench/tesmo over the batch
#   TESMO=/path/to/tesmo bench/syscalls.sh # another binary
#   bench/syscalls.sh cells                # another workload
#
# Uses strace -f -c, so the counts include the start-up of the process.
set -euo pipefail

workload=${1:-batch}
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$bench_dir")
build=$repo/build/bench

die() { echo "syscalls.sh: $*" >&2; exit 1; }

command -v strace >/dev/null || die "strace not found"
(cd "$repo" && cmake --preset bench >/dev/null)
if [[ -n ${TESMO:-} ]]; then
    [[ -f $TESMO && -x $TESMO ]] || die "$TESMO is not an executable file"
    tesmo=$(cd "$(dirname "$TESMO")" && pwd)/$(basename "$TESMO")
    (cd "$repo" && cmake --build --preset bench --target tesmo_make_inputs >/dev/null)
else
    (cd "$repo" && cmake --build --preset bench >/dev/null)
    tesmo=$build/tesmo
fi

# No dot in the folder name: tesmo cuts output names at the first dot.
work=$(mktemp -d /tmp/tesmo-syscalls-XXXXXX)
if [[ -z ${KEEP:-} ]]; then trap 'rm -rf "$work"' EXIT; else echo "keeping $work" >&2; fi
"$build/bench/tesmo_make_inputs" "$work" "$workload" || die "cannot generate the $workload workload"
dir=$work/$workload
mapfile -t names <"$dir/inputs.txt"

# Standard output to a file, as in run.sh: a terminal would change the writes.
cd "$dir/in"
strace -f -c -o "$work/strace.txt" "$tesmo" "${names[@]}" >../tesmo.out || die "tesmo exited with status $?"
# Counts of a run that did not convert everything would mislead.
while read -r out; do
    cmp -s "$out" "../expect/$out" || die "$out missing or not as expected"
done <../outputs.txt
cd - >/dev/null

echo "system calls of $tesmo over $workload: ${#names[@]} input files, one process"
echo
# strace -c lines: % time, seconds, usecs/call, calls, [errors,] name.
awk -v files="${#names[@]}" '
/^-/ || /^% time/ || NF < 5 { next }
{ calls[$NF] = $4; errors[$NF] = NF == 6 ? $5 : 0 }
END {
    printf "%10s %9s %8s  %s\n", "calls", "per file", "errors", "name"
    printf "%10d %9.2f %8d  %s\n", calls["total"], calls["total"] / files, errors["total"], "total"
    fflush()  # before the sorted lines
    sorted = "sort -k1,1nr -k4"
    for (name in calls) if (name != "total") printf "%10d %9.2f %8d  %s\n", calls[name], calls[name] / files, errors[name], name | sorted
    close(sorted)
}' "$work/strace.txt"
