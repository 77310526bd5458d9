#!/usr/bin/env bash
# CI: makes the Debian package of the deb build (Release with Debian's
# hardening flags) and has lintian check it, builds a consumer project against
# the package's own files, makes the .zip of the Windows build, checks what it
# holds, and builds the consumer against its CMake package with a host tesmo.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

work=$(mktemp -d "${TMPDIR:-/tmp}/tesmo-packages.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== Debian package"
rm -f build/deb/tesmo_*.deb
cmake --workflow --preset deb
debs=(build/deb/tesmo_*.deb)
((${#debs[@]} == 1)) || { echo "expected one .deb, found: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}
dpkg-deb --info "$deb"
contents=$(dpkg-deb -c "$deb")
echo "$contents"
# lintian warns about running as root, which CI is; that is no finding.
findings=$(lintian --fail-on error --display-info --show-overrides "$deb")
echo "$findings"
echo "lintian: no errors in $deb"
# No hardening tag, overridden ones aside (the override file says why).
if grep -E '^[EWI]: tesmo: hardening-' <<<"$findings"; then
  echo "lintian finds $deb not hardened" >&2; exit 1
fi
# Debian's own C++ runtime, not a copy linked in (as the other builds do).
dpkg-deb -f "$deb" Depends | grep -q 'libstdc++6' || { echo "$deb does not depend on libstdc++6" >&2; exit 1; }
# The flags reached the binary: full RELRO, bind-now, the stack protector.
bin=$work/tesmo-bin
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/tesmo >"$bin"
# (Read whole first: grep -q would end readelf early, and pipefail see it.)
headers=$(readelf -lW -d --dyn-syms "$bin")
grep -q GNU_RELRO <<<"$headers" || { echo "$deb: tesmo has no RELRO segment" >&2; exit 1; }
grep -q 'FLAGS_1.*NOW' <<<"$headers" || { echo "$deb: tesmo is not linked with -z now" >&2; exit 1; }
grep -q __stack_chk_fail <<<"$headers" || { echo "$deb: tesmo has no stack protector" >&2; exit 1; }
grep -q '^CMAKE_CXX_FLAGS:STRING=.*-D_FORTIFY_SOURCE=2' build/deb/CMakeCache.txt ||
  { echo "the deb build is not built with -D_FORTIFY_SOURCE=2" >&2; exit 1; }
# Documentation over 4 kB compressed, as Debian asks.
for file in usr/share/doc/tesmo/formats.md.gz usr/share/doc/tesmo/README.md.gz usr/share/doc/tesmo/changelog.gz \
            usr/share/man/man1/tesmo.1.gz usr/share/doc/tesmo/examples/gba/README.md \
            usr/share/doc/tesmo/examples/gba/CMakeLists.txt; do
  grep -q " \./$file\$" <<<"$contents" || { echo "$deb lacks $file" >&2; exit 1; }
done
if grep -qE '\./usr/share/doc/tesmo/(formats|README)\.md$' <<<"$contents"; then
  echo "$deb holds uncompressed documentation" >&2; exit 1
fi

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
for file in bin/tesmo.exe share/doc/tesmo/README.md share/doc/tesmo/formats.md share/doc/tesmo/LICENSE \
            share/doc/tesmo/examples/gba/README.md share/cmake/tesmo/tesmoConfig.cmake \
            share/cmake/tesmo/tesmo_methods.def share/tesmo/tesmo.mk; do
  grep -qx "tesmo-[^/]*/$file" <<<"$listing" || { echo "${zips[0]} lacks $file" >&2; exit 1; }
done
echo "${zips[0]} holds tesmo.exe, README.md, formats.md, LICENSE, the starting program, the CMake package and tesmo.mk"

# The .zip's CMake package on Linux, as from a cross build's system root: its
# tesmo.exe cannot run here, which tesmo_add_assets says at the configure;
# with TESMO_EXECUTABLE naming a tesmo for this machine, the art converts.
mkdir -p "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$root/${zips[0]}")
zip_prefix=$(echo "$work"/zip/tesmo-*)
if refusal=$(cmake -S tests/package/consumer -B "$work/zip refused" -G Ninja "-DCMAKE_PREFIX_PATH=$zip_prefix" 2>&1); then
  echo "the consumer configured with the Windows package's tesmo" >&2; exit 1
fi
grep -q "holds a tesmo for Windows" <<<"$(tr -s ' \n' '  ' <<<"$refusal")" || { echo "unexpected refusal: $refusal" >&2; exit 1; }
cmake -DGENERATOR=Ninja "-DWORK=$work/zip consumer" "-DPREFIX=$zip_prefix" "-DHOST_TESMO=$root/build/deb/tesmo" \
      -DEXAMPLES="$root/examples" -DPACKAGE_DIR="$root/tests/package" -P tests/package/consumer_test.cmake
