#!/usr/bin/env bash
# Runs one fuzz target for a set time, keeping what it learns in ./fuzz-corpus/<target>.
#
#   scripts/fuzz.sh fuzz_plugmain_queries 600
#   scripts/fuzz.sh fuzz_plugmain_gl 1800          (any FFGL effect: VORGLIMBO_PLUGIN=path)
#   scripts/fuzz.sh fuzz_shader_assembly 600
#
# A fault stops the run and leaves its input in ./fuzz-corpus/<target>-crash-*; replay it
# with build-sanitize/tests/fuzz/<target> <that file>. Builds build-sanitize first if needed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="${1:?usage: scripts/fuzz.sh TARGET [SECONDS]}"
seconds="${2:-600}"
bash "$root/scripts/build-sanitized.sh" "$target" VorGlimbo

corpus="$root/fuzz-corpus/$target"
mkdir -p "$corpus"
seeds=()
case "$target" in
    fuzz_plugmain_gl) seeds=("$root/tests/fuzz/corpus/plugmain_gl") ;;
esac
# GL version pins, the plug-in's path, the sanitizer settings: as the tests run.
plugin_override="${VORGLIMBO_PLUGIN:-}"
source "$root/build-sanitize/test-environment.sh"
if [[ -n "$plugin_override" ]]; then export VORGLIMBO_PLUGIN="$plugin_override"; fi
exec "$root/build-sanitize/tests/fuzz/$target" -max_total_time="$seconds" -max_len=512 \
    -artifact_prefix="$root/fuzz-corpus/$target-" -print_final_stats=1 "$corpus" "${seeds[@]}"
