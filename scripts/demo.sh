#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and runs the main job: the plug-in
# loaded by the headless host.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/setup.sh"
"$root/build/ffgl-render" info "$root/build/VorGlimbo.so"
