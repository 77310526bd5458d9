#!/usr/bin/env bash
# CI: makes the Debian package of the release build and has lintian check it,
# builds a consumer project against the package's own files, and makes the
# .zip of the Windows build and checks what it holds.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

work=$(mktemp -d "${TMPDIR:-/tmp}/tesmo-packages.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== Debian package"
rm -f build/release/tesmo_*.deb
cmake --workflow --preset deb
debs=(build/release/tesmo_*.deb)
((${#debs[@]} == 1)) || { echo "expected one .deb, found: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}
dpkg-deb --info "$deb"
# lintian warns about running as root, which CI is; that is no finding.
lintian --fail-on error --display-info "$deb"
echo "lintian: no errors in $deb"

# The package's CMake files, relocated under /usr, used as a consumer would.
dpkg-deb -x "$deb" "$work/deb"
cmake -DGENERATOR=Ninja "-DWORK=$work/deb consumer" "-DPREFIX=$work/deb/usr" -DEXAMPLES="$root/examples" \
      -DPACKAGE_DIR="$root/tests/package" -P tests/package/consumer_test.cmake

echo "== Windows .zip"
rm -f build/windows/tesmo-*.zip
cmake --workflow --preset windows-zip
zips=(build/windows/tesmo-*-win64.zip)
((${#zips[@]} == 1)) || { echo "expected one .zip, found: ${zips[*]}" >&2; exit 1; }
listing=$(cmake -E tar tf "${zips[0]}")
echo "$listing"
for file in bin/tesmo.exe share/doc/tesmo/README.md share/doc/tesmo/formats.md share/doc/tesmo/LICENSE; do
  grep -qx "tesmo-[^/]*/$file" <<<"$listing" || { echo "${zips[0]} lacks $file" >&2; exit 1; }
done
echo "${zips[0]} holds tesmo.exe, README.md, formats.md and LICENSE"
