#!/usr/bin/env bash
# The Windows release: builds VorGlimbo.dll (scripts/build-windows.sh) and packs it, with
# debugging symbols stripped, and the user's README into
# build-win/VorGlimbo-VERSION-windows-x64.zip. Prints the zip's path on the last line.
#
#   bash scripts/package-windows.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
win="$root/build-win"

bash "$root/scripts/packages.sh" package
bash "$root/scripts/build-windows.sh" "$win" >/dev/null

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win/CMakeCache.txt")"
[[ -n $version ]] || { echo "no project version in $win/CMakeCache.txt" >&2; exit 1; }
name="VorGlimbo-$version-windows-x64"
stage="$win/package/$name"
rm -rf "$win/package"
mkdir -p "$stage"

x86_64-w64-mingw32-strip --strip-unneeded -o "$stage/VorGlimbo.dll" "$win/VorGlimbo.dll"
# Windows line ends, so that every editor shows the README as written.
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' "$root/packaging/windows/README.txt" >"$stage/README.txt"

# The same sources give the same zip: fixed time stamps, no extra attributes.
stamp="$(git -C "$root" log -1 --format=%cd --date=format:%Y%m%d%H%M.%S 2>/dev/null || echo 200001010000)"
touch -t "$stamp" "$stage" "$stage"/*
zip_file="$win/$name.zip"
rm -f "$zip_file"
(cd "$win/package" && zip -q -X -r "$zip_file" "$name")
zip -sf "$zip_file" | sed -n 's/^  */  /p' | grep -v '^  Total'
echo "$zip_file"
