#!/usr/bin/env bash
# The "Background" mask source on real footage: Debian's street clip (a static camera,
# people walking), rendered with the mask shown and with the effect, into demo-out/street/.
# Installs the clip's package when it is missing, builds like the demo.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/setup.sh"
bash "$root/scripts/packages.sh" street-clip
clip=/usr/share/doc/opencv-doc/examples/data/vtest.avi
[[ -r "$clip" ]] || { echo "the street clip is missing: $clip" >&2; exit 1; }
out="$root/demo-out/street"
mkdir -p "$out"
plugin="$root/build/VorGlimbo.so"
# Four seconds: the plate learns the street while the first people pass.
common=(--input "$clip" --duration 4 --fps 10 --set "Mask Source=Background")
"$root/build/ffgl-render" render "$plugin" "${common[@]}" --set "Show Mask=1" \
    --out "$out/mask.mp4" --contact-sheet "$out/mask_sheet.png"
"$root/build/ffgl-render" render "$plugin" "${common[@]}" \
    --out "$out/effect.mp4" --contact-sheet "$out/effect_sheet.png"
"$root/build/ffgl-render" render "$plugin" --input "$clip" --duration 4 --fps 10 \
    --set "Mask Source=Luma Key" --set "Show Mask=1" --out "$out/luma.mp4" --contact-sheet "$out/luma_sheet.png"
echo "Look at:"
echo "  $out/mask_sheet.png    the mask \"Background\" finds (white), frame by frame"
echo "  $out/effect_sheet.png  the effect drawn around it"
echo "  $out/luma_sheet.png    what a luma key takes instead"
