#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and runs the main job: the plug-in loaded
# by the headless host, which lists what it offers and then renders two seconds of the
# built-in performer through the effect into PNG files and into a video.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/setup.sh"
out="$root/demo-out"
"$root/build/ffgl-render" info "$root/build/VorGlimbo.so"
echo
"$root/build/ffgl-render" render "$root/build/VorGlimbo.so" --out "$out" --frames 48
"$root/build/ffgl-render" render "$root/build/VorGlimbo.so" --out "$out/demo.mp4" --frames 48
echo
echo "Look at:"
echo "  $out/contact_sheet.png   all 48 frames in a grid, over a checkerboard"
echo "  $out/frame_0000.png .. frame_0047.png   each frame, 640x360 RGBA"
echo "  $out/demo.mp4   the same two seconds as a video, over black"
