#!/usr/bin/env bash
# Formats every C and C++ source and header and every GLSL text of the project with
# clang-format and the repository's .clang-format (GLSL is formatted as the C-like language it
# is, in the same style). Build folders and anything not tracked by git are left alone.
#   scripts/format.sh            rewrites the files that differ
#   scripts/format.sh --check    changes nothing; lists the files that differ, fails if any
# Installs clang-format when it is missing (scripts/packages.sh format).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

check=false
case "${1:-}" in
    --check) check=true ;;
    "") ;;
    *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac

if ! command -v clang-format >/dev/null; then
    bash "$root/scripts/packages.sh" format
fi

cd "$root"
# The tracked sources only: build-*/ and other generated trees are never tracked.
mapfile -d '' files < <(git ls-files -z -- '*.c' '*.cpp' '*.h' '*.hpp' '*.glsl')
((${#files[@]} > 0)) || { echo "no sources found" >&2; exit 1; }

if ! $check; then
    printf '%s\0' "${files[@]}" | xargs -0 -n 50 clang-format -i --style=file
    exit 0
fi

differ=()
for file in "${files[@]}"; do
    if ! clang-format --style=file "$file" | cmp -s - "$file"; then
        differ+=("$file")
    fi
done
if ((${#differ[@]} > 0)); then
    printf '%s\n' "${differ[@]}"
    echo "${#differ[@]} of ${#files[@]} files differ from .clang-format (scripts/format.sh formats them)" >&2
    exit 1
fi
echo "all ${#files[@]} files follow .clang-format"
