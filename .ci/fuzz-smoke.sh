#!/usr/bin/env bash
# Fuzz smoke: builds the libFuzzer targets (fuzz preset) and runs each one for a
# short, bounded time over a temporary copy of its seed corpus, after replaying
# any saved regression inputs. Any crash, sanitizer report, leak, timeout or
# out-of-memory makes the script fail.
#
#   bash .ci/fuzz-smoke.sh            seconds per target from the core count
#   TESMO_FUZZ_SECONDS=120 bash .ci/fuzz-smoke.sh
set -euo pipefail
cd "$(dirname "$0")/.."

kinds=(character palette screen cell command_line compression)

cmake --preset fuzz
cmake --build --preset fuzz

cores=$(nproc)
if ((cores >= 4)); then seconds=30; else seconds=15; fi
seconds=${TESMO_FUZZ_SECONDS:-$seconds}
# All at once when there are cores for them, else one per core.
parallel=$((cores >= ${#kinds[@]} ? ${#kinds[@]} : cores))

work=$(mktemp -d "${TMPDIR:-/tmp}/tesmo-fuzz-smoke.XXXXXX")
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Runs one target; leaves its exit status in $work/<kind>/rc.
run_target() {
  local kind=$1
  local dir="$work/$kind"
  local fuzzer="build/fuzz/fuzz/tesmo_fuzz_$kind"
  local options=(-timeout=10 -rss_limit_mb=2048 -detect_leaks=1 -artifact_prefix="$dir/artifacts/")
  local rc=0
  mkdir -p "$dir/artifacts"
  # The committed corpus stays untouched: libFuzzer adds its finds to the copy.
  cp -R "fuzz/corpus/$kind" "$dir/corpus"
  if [[ $kind == cell ]]; then options+=(-dict=fuzz/cell.dict); fi
  {
    # Inputs that once failed must keep passing.
    if [[ -d fuzz/regressions/$kind ]] && [[ -n $(ls -A "fuzz/regressions/$kind") ]]; then
      "$fuzzer" "${options[@]}" fuzz/regressions/"$kind"/* || rc=$?
    fi
    if ((rc == 0)); then
      "$fuzzer" "$dir/corpus" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 || rc=$?
    fi
  } </dev/null >"$dir/log" 2>&1
  echo "$rc" >"$dir/rc"
}

echo "fuzz smoke: ${seconds}s per target, $parallel at a time, $cores cores"
for ((i = 0; i < ${#kinds[@]}; i += parallel)); do
  for kind in "${kinds[@]:i:parallel}"; do run_target "$kind" & done
  wait
done

status=0
for kind in "${kinds[@]}"; do
  dir="$work/$kind"
  rc=$(cat "$dir/rc" 2>/dev/null || echo missing)
  problems=()
  [[ $rc == 0 ]] || problems+=("exit status $rc")
  [[ -z $(ls -A "$dir/artifacts") ]] || problems+=("artifacts written")
  if grep -qE '(ERROR|WARNING): (Address|Leak|Undefined|Memory)Sanitizer|runtime error:|ERROR: libFuzzer|SUMMARY: ' "$dir/log"; then
    problems+=("sanitizer or libFuzzer report")
  fi
  grep -qE '^Done [0-9]+ runs in' "$dir/log" || problems+=("did not run to its time limit")

  last=$(grep -E '^#[0-9]+' "$dir/log" | tail -n 1 || true)
  if ((${#problems[@]} == 0)); then
    echo "fuzz $kind: ok: $last"
    continue
  fi
  status=1
  echo "fuzz $kind: FAILED (${problems[*]})"
  tail -n 60 "$dir/log"
  # Keep the failing inputs beyond the temporary folder, and show them.
  kept="build/fuzz/smoke-artifacts/$kind"
  mkdir -p "$kept"
  for artifact in "$dir"/artifacts/*; do
    [[ -e $artifact ]] || continue
    cp "$artifact" "$kept/"
    echo "-- $kept/$(basename "$artifact"):"
    od -A x -t x1z -v "$artifact" | head -n 64
  done
done
exit "$status"
