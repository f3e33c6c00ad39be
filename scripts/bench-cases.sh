#!/usr/bin/env bash
# The performance cases of Vor Glimbo, each a run of `ffgl-render bench` against its
# reference, and their ratios in one table, so that figures before and after a change come
# from the same command:
#
#   bash scripts/bench-cases.sh [BUILD_DIR] [-- BENCH OPTIONS...]
#
# BUILD_DIR is build/ unless given; it holds ffgl-render, VorGlimbo.so and
# bench/KitPassThrough.so. Options after -- go to every bench run after its own (the last
# --size, --frames or --warmup wins), e.g. `-- --frames 10` for a quicker, rougher set.
# Every run's full output lands in BUILD_DIR/bench-cases/. Ratios carry over from one
# machine to another far better than milliseconds; on the software renderer the whole set
# takes about half an hour on an idle machine, most of it in the busy-debris cases at
# 1920x1080.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

build="$root/build"
if [[ $# -gt 0 && "$1" != "--" ]]; then
    build="$(cd "$1" && pwd)"
    shift
fi
extra=()
if [[ $# -gt 0 && "$1" == "--" ]]; then
    shift
    extra=("$@")
fi

tool="$build/ffgl-render"
plugin="$build/VorGlimbo.so"
reference="$build/bench/KitPassThrough.so"
for file in "$tool" "$plugin" "$reference"; do
    if [[ ! -e "$file" ]]; then
        echo "bench-cases: $file is missing; build first (cmake --build $build)" >&2
        exit 1
    fi
done
logs="$build/bench-cases"
mkdir -p "$logs"

rows=()
# run NAME TARGET ARGUMENTS...: one bench run; its ratio of medians and, where it printed
# stage times, each stage against the reference's frame, into the table.
run() {
    local name="$1" target="$2"
    shift 2
    local log="$logs/${name//[^A-Za-z0-9]/-}.txt"
    echo "== $name" >&2
    "$tool" bench "$@" "${extra[@]}" >"$log"
    local ratio stages
    ratio="$(sed -n 's/^ratio \([0-9.]*\) .*/\1/p' "$log")"
    stages="$(awk '$1 == "stab" || $1 == "fields" || $1 == "main" { if ($3 ~ /x$/) printf "%s%s %s", sep, $1, $3; sep = ", " }' "$log")"
    rows+=("$(printf '%-30s  %8sx  %-7s  %s' "$name" "$ratio" "$target" "$stages")")
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)" >&2

run "1920x1080 defaults" "<= 12x" "$plugin" --vs "$reference" --size 1920x1080 --stages
run "3840x2160 defaults" "<= 10x" "$plugin" --vs "$reference" --size 3840x2160
run "960x540 defaults" "<= 16x" "$plugin" --vs "$reference" --size 960x540 --stages
# The size of many previews and of a chain's small layers, where the fixed-size fields
# weigh most.
run "640x360 defaults" "<= 24x" "$plugin" --vs "$reference" --size 640x360 --stages
# Busy debris: against the same plug-in at its defaults, which draw no debris ("None").
for size in 1920x1080 960x540; do
    for material in "Sparks" "Leaf Paper" "Water"; do
        run "debris $material $size" "<= 1.5x" "$plugin" --set "Material=$material" --set Debris=1 \
            --vs "$plugin" --size "$size"
    done
done

echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
printf '%-30s  %9s  %-7s  %s\n' "case" "ratio" "target" "stages against the reference's frame"
printf '%s\n' "${rows[@]}"
echo "defaults: against the kit's pass-through; debris: against the same frames without debris"
echo "every run's output: $logs/"
