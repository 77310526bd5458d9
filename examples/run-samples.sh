#!/usr/bin/env bash
# Builds tesmo (samples preset: release, no tests, so no test framework needed)
# and converts copies of the bundled samples in the scratch folder
# build/run-samples/, showing the tool's messages converted from code page 932
# to UTF-8. The files in examples/ are only read.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

cmake --preset samples >/dev/null
cmake --build --preset samples

scratch=$root/build/run-samples
inputs=(sample.qcg sample.qcl sample.qsc sample.qce)
outputs=(sample.chr sample.pal sample.scn sample.anm)
rm -rf "$scratch"
mkdir -p "$scratch"
for name in "${inputs[@]}"; do cp "examples/$name" "$scratch/"; done

cd "$scratch"
echo
echo "\$ tesmo ${inputs[*]}     (in $scratch)"
"$root/build/samples/tesmo" "${inputs[@]}" >console.txt
iconv -f CP932 -t UTF-8 console.txt

echo
echo "Written:"
ls -l "${outputs[@]}"

differ=0
for name in "${outputs[@]}"; do
  cmp -s "$name" "$root/examples/$name" || { echo "differs from examples/$name: $name"; differ=1; }
done
cmp -s console.txt "$root/examples/expected-console.txt" || { echo "the console text differs from examples/expected-console.txt"; differ=1; }
if ((differ)); then exit 1; fi
echo "All four outputs and the console text match the expected files in examples/."
