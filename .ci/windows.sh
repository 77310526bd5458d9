#!/usr/bin/env bash
# CI: cross-builds the Windows tesmo.exe with MinGW-w64 and runs the end-to-end
# suite (the Linux test binary) against it under Wine, in a fresh Wine prefix.
# Console text is expected with CR LF line breaks, output files byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

echo "== Windows tesmo.exe (MinGW-w64)"
cmake --preset windows
cmake --build --preset windows
exe=$root/build/windows/tesmo.exe

echo "== Linux test binary (ci-gcc)"
# .ci/run has usually configured it already; the build is then a quick check.
[[ -f build/ci-gcc/build.ninja ]] || cmake --preset ci-gcc
cmake --build --preset ci-gcc --target tesmo_tests
tests=$root/build/ci-gcc/tests/tesmo_tests

# wine64 lives outside the PATH; /usr/bin/wine comes from a package we do not need.
if [[ -z ${WINE:-} ]]; then
  WINE=/usr/lib/wine/wine64
  for file in $(dpkg -L wine64 2>/dev/null); do
    if [[ $file == */wine64 && -f $file && -x $file ]]; then WINE=$file; break; fi
  done
fi
wine=$WINE
wineserver=${WINESERVER:-$(dirname "$wine")/wineserver64}
[[ -x $wine && -x $wineserver ]] || { echo "wine64 not found (install the wine64 package)" >&2; exit 1; }
export WINESERVER=$wineserver

echo "== Fresh Wine prefix"
# Short paths for the prefix and the tests' workspaces: Wine cuts a working folder
# at 260 characters (MAX_PATH), and one test uses a 200-character file name.
export TMPDIR=/tmp
work=$(mktemp -d /tmp/tesmo-windows-XXXXXX)
export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
# No Mono or Gecko: tesmo needs neither, and fetching them would stall a CI run.
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
# A Japanese Windows, as the editor's users have: Wine takes code page 932
# for the program's names from a ja_JP Unix locale, built here.
mkdir -p "$work/locale"
localedef -i ja_JP -f UTF-8 "$work/locale/ja_JP.UTF-8" 2>/dev/null || [[ -d $work/locale/ja_JP.UTF-8 ]]
export LOCPATH=$work/locale
# (bash itself cannot load a locale from LOCPATH and would only warn.)
{ export LC_ALL=ja_JP.UTF-8; } 2>/dev/null
# Wine's server keeps its socket in /tmp/wine-*/server-<device>-<inode of the prefix>.
socket=server-$(stat -c %D "$WINEPREFIX")-$(printf %x "$(stat -c %i "$WINEPREFIX")")
cleanup() {
  # Stop every Wine process of this prefix and let the server finish before the prefix goes.
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
  rm -rf "$work" || true
  for dir in /tmp/wine-*/"$socket"; do
    [[ -d $dir ]] && rm -rf "$dir" && rmdir "${dir%/*}" 2>/dev/null
  done
  return 0
}
trap cleanup EXIT
# Without the wine64-preloader package, address space randomisation now and then
# takes the addresses Wine must map ("failed to map the shared user data") and a
# run fails at random. Personality is inherited, so this covers every Wine start.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi
# One server for the whole run, started here: otherwise the first test to run
# wine would start it, under that test's limits or user.
"${norandom[@]}" "$wineserver" -p
start=$SECONDS
"${norandom[@]}" "$wine" wineboot --init </dev/null >/dev/null 2>&1
echo "prefix ready in $((SECONDS - start)) s"

# A smoke run first, so a broken Wine shows as such and not as 100 test failures.
(cd "$work" && "${norandom[@]}" "$wine" "$exe" </dev/null >"$work/usage.txt")
if ! head -c 8 "$work/usage.txt" | cmp -s - <(printf 'usage:\r\n'); then
  echo "tesmo.exe under Wine did not print its usage text:" >&2
  od -c "$work/usage.txt" | head -5 >&2
  exit 1
fi

echo "== End-to-end suite against tesmo.exe"
export TESMO_TOOL="$wine $exe"
export TESMO_CONSOLE_NEWLINE=crlf
# The suite spends its time starting Wine; shards in parallel cut that down.
cores=$(nproc)
jobs=$((cores < 4 ? cores : 4))
pids=()
for ((i = 0; i < jobs; ++i)); do
  GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$i "${norandom[@]}" "$tests" --gtest_brief=1 ${TESMO_WINDOWS_FILTER:+--gtest_filter=$TESMO_WINDOWS_FILTER} </dev/null >"$work/shard-$i.log" 2>&1 &
  pids+=($!)
done
failed=0
for ((i = 0; i < jobs; ++i)); do
  if ! wait "${pids[i]}"; then
    failed=1
    echo "-- shard $i of $jobs failed:"
    cat "$work/shard-$i.log"
  fi
done
for ((i = 0; i < jobs; ++i)); do grep -h -E '^\[  (PASSED|SKIPPED|FAILED) +\] [0-9]+ test' "$work/shard-$i.log" || true; done
if ((failed)); then
  echo "== Windows suite FAILED" >&2
  exit 1
fi
echo "== Windows suite passed ($jobs shards)"
