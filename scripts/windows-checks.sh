#!/usr/bin/env bash
# The Windows checks: builds VorGlimbo.dll and ffgl-render.exe (scripts/build-windows.sh),
# checks the DLL's exports and imports, then runs the Windows programs under Wine on a
# virtual X server with Mesa: the file and folder functions, `ffgl-render.exe info` and a
# render compared with the Linux build's, the log callback, and the performance log through
# the Documents folder. Installs what it needs (Wine, Xvfb) when it is missing.
#
#   bash scripts/windows-checks.sh
#
# The Linux reference is build/ (scripts/setup.sh makes it when it is missing);
# VORGLIMBO_LINUX_BUILD names another one. Ends with the line "N passed, M failed" and a
# non-zero status when anything failed. Skipped (status 0) where it cannot run: not an
# x86-64 Debian machine, or VORGLIMBO_SKIP_WINDOWS=1.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
win="$root/build-win"
linux="${VORGLIMBO_LINUX_BUILD:-$root/build}"
started=$SECONDS
passed=0
failed=0

# The same Mesa answers both builds, held at exactly OpenGL 4.1 core and GLSL 4.10.
# ffgl-render puts the effect on the host's clock (FFGL_TIME_FROM_HOST, set in its own
# environment), so two runs of the same command draw the same frames.
export MESA_GL_VERSION_OVERRIDE=4.1 MESA_GLSL_VERSION_OVERRIDE=410
export LC_ALL=C.UTF-8

# Frames of the Windows and the Linux build may differ by this much: both are drawn by the
# same Mesa, so only the CPU side can move, where the C runtimes' float functions (msvcrt
# and MinGW's libm against glibc) may round a uniform one ulp apart. That moves a channel
# by a level or two at most, nowhere near a missing or misplaced stroke. The frames must
# also show something: the performer and the drawing cover about 15 % of them.
max_channel_diff=2
max_mean_diff=0.05
min_drawn=0.05

if [[ ${VORGLIMBO_SKIP_WINDOWS:-} == 1 || $(uname -m) != x86_64 ]] || ! command -v apt-get >/dev/null; then
    echo "Windows checks skipped: they need an x86-64 Debian machine (and VORGLIMBO_SKIP_WINDOWS unset)"
    echo "0 passed, 0 failed, 1 skipped"
    exit 0
fi

note() { printf '[%4ds] %s\n' $((SECONDS - started)) "$*"; }
pass() { passed=$((passed + 1)); echo "PASS  $1"; }
fail() { failed=$((failed + 1)); echo "FAIL  $1"; }
# check NAME COMMAND...: one case, passed when the command succeeds.
check() {
    local name="$1"
    shift
    if "$@"; then pass "$name"; else fail "$name"; fi
}
finish() {
    echo "Windows checks took $((SECONDS - started)) s"
    echo "$passed passed, $failed failed"
    ((failed == 0))
    exit
}

source "$root/scripts/packages.sh"

# --- Build -----------------------------------------------------------------------------

note "installing Wine, Xvfb and the host tools"
# Wine's opengl32 draws through the machine's Mesa, as the Linux build does.
if ! install_package_groups windows-checks; then
    fail "install the packages the Windows checks need"
    finish
fi
note "building for Windows"
mkdir -p "$win"
if ! bash "$root/scripts/build-windows.sh" "$win" >"$win/build-windows.log" 2>&1; then
    tail -n 40 "$win/build-windows.log"
    fail "cross-build VorGlimbo.dll and ffgl-render.exe (log: $win/build-windows.log)"
    finish
fi
dll="$win/VorGlimbo.dll"
exe="$win/ffgl-render.exe"
objdump=x86_64-w64-mingw32-objdump

if [[ ! -x $linux/ffgl-render || ! -f $linux/VorGlimbo.so ]]; then
    linux="$root/build"
    note "no Linux build to compare with: scripts/setup.sh builds $linux"
    bash "$root/scripts/setup.sh" >/dev/null || { fail "build the Linux reference"; finish; }
fi

# The frame comparison and the checks of the Windows platform code are small programs of
# their own.
note "building the check programs"
cross_check_program() {
    local output="$1"
    shift
    x86_64-w64-mingw32-g++-posix -std=c++17 -O1 -Wall -Wextra -Wno-unused-parameter "$@" \
        -static -static-libgcc -static-libstdc++ -lshell32 -o "$win/$output"
}
g++ -std=c++17 -O2 -Wall -Wextra "$root/tests/windows/CompareFrames.cpp" -lpng -o "$win/compare-frames" &&
    cross_check_program userfiles-check.exe -I"$root" "$root/tests/windows/UserFilesWindowsTest.cpp" \
        "$root/fxbase/diagnostics/platform/UserFilesWindows.cpp" "$root/fxbase/diagnostics/BrandFolders.cpp" &&
    cross_check_program childprocess-check.exe -municode -I"$root/host/include" -I"$root/host/src" \
        "$root/tests/windows/ChildProcessWindowsTest.cpp" "$root/host/src/ChildProcess.cpp" \
        "$root/host/src/platform/ChildProcessWindows.cpp" "$root/host/src/platform/WideTextWindows.cpp" ||
    { fail "build the check programs"; finish; }

# --- The binaries as a Windows loader sees them -------------------------------------------

# DLL names from the import table, lower case, one a line.
imports_of() { "$objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort -u; }
# Imports only DLLs that every Windows has: no MinGW runtime (libstdc++, libgcc,
# winpthread), no GLEW, nothing the user would have to copy beside the plug-in.
only_system_imports() {
    local file="$1" dll_name unexpected=""
    echo "  imports of $(basename "$file"): $(imports_of "$file" | tr '\n' ' ')"
    while read -r dll_name; do
        case "$dll_name" in
            kernel32.dll | user32.dll | gdi32.dll | opengl32.dll | msvcrt.dll | advapi32.dll) ;;
            *) unexpected+=" $dll_name" ;;
        esac
    done < <(imports_of "$file")
    [[ -z $unexpected ]] || { echo "  not a system DLL:$unexpected"; return 1; }
}
exports_exactly_the_entry_points() {
    local names
    names="$("$objdump" -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')"
    echo "  exports: $names"
    [[ $names == "SetLogCallback plugMain " ]]
}
# shell32 is looked up by name when the Documents folder is first needed, not imported:
# a host process without it only loses that candidate.
shell_found_at_run_time() {
    ! imports_of "$dll" | grep -qx shell32.dll && grep -q SHGetFolderPathW "$dll"
}

check "VorGlimbo.dll is a 64-bit Windows DLL" bash -c "'$objdump' -f '$dll' | grep -q 'file format pei-x86-64'"
check "VorGlimbo.dll exports plugMain and SetLogCallback, undecorated, and nothing else" \
    exports_exactly_the_entry_points
check "VorGlimbo.dll imports only Windows system DLLs" only_system_imports "$dll"
check "VorGlimbo.dll finds SHGetFolderPathW in shell32.dll at run time" shell_found_at_run_time
check "ffgl-render.exe imports only Windows system DLLs" only_system_imports "$exe"

# --- Wine ------------------------------------------------------------------------------

# Wine gets a prefix and a home of its own (it maps the Documents folder onto
# $HOME/Documents), and a crash ends the program at once instead of starting the debugger.
scratch="$(mktemp -d /tmp/vorglimbo-wine.XXXXXX)"
export HOME="$scratch/home" WINEPREFIX="$scratch/prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d;winemenubuilder.exe=d;mscoree=d;mshtml=d"
mkdir -p "$HOME/Documents"
xvfb_pid=""
stop_wine() {
    # The Wine server goes first: it must not outlive the display its programs drew on.
    timeout 30 wineserver -k 2>/dev/null
    timeout 30 wineserver -w 2>/dev/null
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$scratch"
}
trap stop_wine EXIT

# Windows paths of Unix files, through Wine's Z: drive.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

note "starting Xvfb"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s $scratch/display ]] && break
    sleep 0.1
done
if [[ ! -s $scratch/display ]]; then
    fail "start Xvfb"
    cat "$scratch/xvfb.log"
    finish
fi
DISPLAY=":$(head -n 1 "$scratch/display")"
export DISPLAY

note "making a fresh Wine prefix"
boot_started=$SECONDS
if ! timeout 180 wine wineboot --init >"$scratch/wineboot.log" 2>&1; then
    fail "make a Wine prefix"
    cat "$scratch/wineboot.log"
    finish
fi
note "Wine prefix ready in $((SECONDS - boot_started)) s"
# A program with a window keeps the desktop open between the runs, as on a real Windows
# desktop. Without one Wine closes the desktop a second after each program, the next one
# starts it again, and that start waits 10 s for an RPC service Wine then fails to start.
wine notepad.exe >/dev/null 2>&1 &

# win_run LIMIT OUT ERR ARGS...: a Windows program with a time limit.
win_run() {
    local limit="$1" out="$2" err="$3"
    shift 3
    timeout --kill-after=10 "$limit" wine "$@" >"$out" 2>"$err"
}
show_output() {
    local file
    for file in "$@"; do
        [[ -s $file ]] && { echo "  --- $(basename "$file")"; head -n 30 "$file" | sed 's/^/  /'; }
    done
    return 0
}

note "file and folder functions"
mkdir -p "$scratch/files"
if win_run 60 "$scratch/files.out" "$scratch/files.err" "$win/userfiles-check.exe" "$(windows_path "$scratch/files")"; then
    pass "Documents folder, brand folder candidates, UTF-8 paths and ANSI fallback ($(tail -n 1 "$scratch/files.out"))"
else
    fail "Documents folder, brand folder candidates, UTF-8 paths and ANSI fallback"
    show_output "$scratch/files.out" "$scratch/files.err"
fi

note "child processes"
if win_run 90 "$scratch/child.out" "$scratch/child.err" "$win/childprocess-check.exe"; then
    pass "child processes: arguments, pipes, exit codes, errors, stop ($(tail -n 1 "$scratch/child.out"))"
else
    fail "child processes: arguments, pipes, exit codes, errors, stop"
    show_output "$scratch/child.out" "$scratch/child.err"
fi

note "ffgl-render.exe info"
# The same table as the Linux build's, but for the file name in the first line.
if win_run 120 "$scratch/info.win" "$scratch/info.err" "$exe" info "$(windows_path "$dll")" &&
    "$linux/ffgl-render" info "$linux/VorGlimbo.so" >"$scratch/info.linux" 2>&1 &&
    diff <(tail -n +2 "$scratch/info.linux") <(tail -n +2 "$scratch/info.win" | tr -d '\r') >"$scratch/info.diff" &&
    grep -q "Vor Glimbo" "$scratch/info.win"; then
    pass "ffgl-render.exe info under Wine tells the same as the Linux build"
else
    fail "ffgl-render.exe info under Wine tells the same as the Linux build"
    show_output "$scratch/info.err" "$scratch/info.diff" "$scratch/info.win"
fi

note "ffgl-render.exe render"
render_args=(--frames 6 --size 64x36)
frames_compared=false
if win_run 180 "$scratch/render.out" "$scratch/render.err" "$exe" render "$(windows_path "$dll")" \
    "${render_args[@]}" --out "$(windows_path "$scratch/frames-win")" &&
    [[ -f $scratch/frames-win/frame_0005.png ]]; then
    pass "ffgl-render.exe renders ${render_args[*]} with VorGlimbo.dll under Wine"
    frames_compared=true
else
    fail "ffgl-render.exe renders ${render_args[*]} with VorGlimbo.dll under Wine"
    show_output "$scratch/render.out" "$scratch/render.err"
fi
if $frames_compared; then
    pairs=()
    for frame in "$scratch"/frames-win/frame_*.png; do
        pairs+=("$frame" "$scratch/frames-linux/$(basename "$frame")")
    done
    if "$linux/ffgl-render" render "$linux/VorGlimbo.so" "${render_args[@]}" --out "$scratch/frames-linux" \
        >"$scratch/render-linux.out" 2>&1 &&
        "$win/compare-frames" --max-diff "$max_channel_diff" --max-mean "$max_mean_diff" \
            --min-coverage "$min_drawn" "${pairs[@]}" | sed "s|$scratch/frames-win/|  |"; then
        pass "Windows frames agree with the Linux frames (channel diff <= $max_channel_diff, mean <= $max_mean_diff)"
    else
        fail "Windows frames agree with the Linux frames (channel diff <= $max_channel_diff, mean <= $max_mean_diff)"
        show_output "$scratch/render-linux.out"
    fi
fi

note "log callback"
# A GLSL version below the effect's makes its shaders fail: the plug-in reports that
# through the host's __stdcall log callback, and the host fails cleanly instead of crashing.
MESA_GLSL_VERSION_OVERRIDE=330 win_run 120 "$scratch/log.out" "$scratch/log.err" "$exe" render \
    "$(windows_path "$dll")" --frames 1 --size 64x36 --log --out "$(windows_path "$scratch/frames-log")"
log_status=$?
if [[ $log_status -eq 1 ]] && grep -q '^plug-in: .*[Ss]hader' "$scratch/log.err"; then
    pass "the plug-in's messages reach the host through SetLogCallback"
else
    fail "the plug-in's messages reach the host through SetLogCallback (exit status $log_status)"
    show_output "$scratch/log.out" "$scratch/log.err"
fi

note "release zip"
# The zip holds a folder with the stripped DLL and the README, and that DLL still loads.
zip_file="$(bash "$root/scripts/package-windows.sh" 2>"$scratch/package.err" | tail -n 1)"
zip_folder="$(basename "$zip_file" .zip)"
if [[ -f $zip_file ]] && unzip -q "$zip_file" -d "$scratch/unpacked" &&
    [[ "$(cd "$scratch/unpacked" && find . -type f | sort | tr '\n' ' ')" == \
        "./$zip_folder/README.txt ./$zip_folder/VorGlimbo.dll " ]] &&
    win_run 60 "$scratch/info-zip.win" "$scratch/info-zip.err" "$exe" info \
        "$(windows_path "$scratch/unpacked/$zip_folder/VorGlimbo.dll")" &&
    diff <(tail -n +2 "$scratch/info.win") <(tail -n +2 "$scratch/info-zip.win") >/dev/null; then
    pass "release zip $(basename "$zip_file"): README.txt and a VorGlimbo.dll that loads"
else
    fail "release zip: README.txt and a VorGlimbo.dll that loads"
    show_output "$scratch/package.err" "$scratch/info-zip.err"
fi

note "performance log"
# Two renders at once, each until its log has a line (the first comes five seconds after
# the log switches on):
# - FX_PERF set: the log goes to the first candidate, the shell's Documents folder, even
#   though a OneDrive folder with a VorFX folder exists too;
# - no FX_PERF, a "perf_on" marker in a OneDrive folder under a name outside the ANSI code
#   pages: the log goes to that folder, through the wide file functions.
# The log never makes folders, so both VorFX folders are made here.
documents_log="$HOME/Documents/VorFX/perf.log"
onedrive_plain="$scratch/onedrive"
onedrive_wide="$scratch/Zoë ✓ 日本/OneDrive"
mkdir -p "$HOME/Documents/VorFX" "$onedrive_plain/Documents/VorFX" "$onedrive_wide/Documents/VorFX"
touch "$onedrive_wide/Documents/VorFX/perf_on"
perf_line='^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}  Vor Glimbo +SIZE +scale +[0-9]+%  +[0-9.]+ fps  gpu +[-0-9.]+ ms \(max +[0-9.]+\)  cpu +[0-9.]+ ms \(max +[0-9.]+\)$'
# has_line FILE WxH: the file has a log line of that output size.
has_line() { [[ -f $1 ]] && grep -Eq "${perf_line/SIZE/$2}" "$1"; }

FX_PERF=1 OneDrive="$(windows_path "$onedrive_plain")" timeout --kill-after=10 90 wine "$exe" render \
    "$(windows_path "$dll")" --frames 100000 --size 96x54 --out "$(windows_path "$scratch/frames-perf-a")" \
    >"$scratch/perf-a.out" 2>&1 &
perf_a=$!
OneDrive="$(windows_path "$onedrive_wide")" timeout --kill-after=10 90 wine "$exe" render \
    "$(windows_path "$dll")" --frames 100000 --size 80x45 --out "$(windows_path "$scratch/frames-perf-b")" \
    >"$scratch/perf-b.out" 2>&1 &
perf_b=$!
wide_log="$onedrive_wide/Documents/VorFX/perf.log"
for _ in $(seq 600); do
    has_line "$documents_log" 96x54 && has_line "$wide_log" 80x45 && break
    kill -0 "$perf_a" 2>/dev/null || kill -0 "$perf_b" 2>/dev/null || break
    sleep 0.1
done
kill "$perf_a" "$perf_b" 2>/dev/null
wait "$perf_a" "$perf_b" 2>/dev/null
prefix_log=""
for log in "$WINEPREFIX"/drive_c/users/*/Documents/VorFX/perf.log; do
    [[ -f $log && $log != */users/Public/* ]] && prefix_log="$log"
done
echo "  Documents log: ${prefix_log:-none}"
sed 's/^/    /' "$documents_log" 2>/dev/null
echo "  marked OneDrive log: $wide_log"
sed 's/^/    /' "$wide_log" 2>/dev/null
if has_line "$documents_log" 96x54 && [[ -n $prefix_log ]] && ! has_line "$documents_log" 80x45 &&
    [[ ! -e $onedrive_plain/Documents/VorFX/perf.log ]]; then
    pass "FX_PERF: perf.log in the Wine prefix's Documents\\VorFX through SHGetFolderPathW"
else
    fail "FX_PERF: perf.log in the Wine prefix's Documents\\VorFX through SHGetFolderPathW"
    show_output "$scratch/perf-a.out"
fi
if has_line "$wide_log" 80x45 && ! has_line "$wide_log" 96x54; then
    pass "perf_on marker: perf.log in a OneDrive folder with a non-ANSI name"
else
    fail "perf_on marker: perf.log in a OneDrive folder with a non-ANSI name"
    show_output "$scratch/perf-b.out"
fi

finish
