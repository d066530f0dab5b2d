#!/usr/bin/env bash
# Checks a plug-in in a real host: Debian's Ardour 7, run headless through its Lua session tool
# (ardour7-lua) on the Dummy backend, so no sound card and no X display are needed.
#
#   tools/host_check/host_check.sh <type> <plug-in> [parameter numbers] [options]
#
#   type         vst3   <plug-in> is a VST 3 bundle folder (…/Marlow.vst3)
#                lxvst  <plug-in> is a Linux VST 2 shared object (…/Quillon.so)
#                lv2    <plug-in> is an LV2 plug-in URI or name already installed on the system
#   parameters   comma-separated numbers of the parameters to change before saving (default: four
#                spread over the list)
#   --keep       keep the private home folder, the logs and the session for a look afterwards
#   --rate N     the engine's sample rate (default 48000)
#   --block N    the engine's block size in frames (default 256)
#
# Steps: a private home folder with its own Ardour configuration and scan cache (so that nothing
# the user has, and no earlier scan result, takes part); the plug-in copied into a private search
# folder as an installation would put it; Ardour's own scanner process run on it (its log is
# shown); then the Lua session (host_check.lua), with Ardour's start-up plug-in discovery added
# (ardour_discover.cpp): the plug-in must be in Ardour's list as an instrument, play a note on a
# MIDI track (peak above -30 dBFS; note 60 at 261.6 Hz within 10 cents, a four-note chord with
# every note), switch by bank select and program change to a preset whose held note sounds clearly
# different (its third-octave spectrum; program_choice names it) and back, reopen from a saved
# session with the same parameter values and the same sound, and, with a controller map put into
# the saved state (learn_state), move the sound by the learned controllers after a save and two
# reopenings (for a VST 3 plug-in the pitch bend, the modulation wheel and the sustain pedal,
# learned in place of their defaults, which must be gone); and, through the editor hand
# (editor_hand.cpp), a preset chosen in the editor's browser, a knob turned in the editor and a
# learned controller moved must each leave Ardour's session modified. A VST 3 bundle's editor is
# also opened and closed 20 times under Xvfb.
#
# Ardour itself is installed by `./run.sh hostcheck` (Debian package `ardour`).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
usage() {
    sed -n '4,14p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

keep=0
rate=48000
block=256
args=()
while (($#)); do
    case "$1" in
    --keep) keep=1 ;;
    --rate | --block)
        (($# >= 2)) || usage
        if [ "$1" = --rate ]; then rate="$2"; else block="$2"; fi
        shift
        ;;
    -h | --help) usage ;;
    *) args+=("$1") ;;
    esac
    shift
done
[[ "$rate" =~ ^[0-9]+$ && "$block" =~ ^[0-9]+$ ]] || usage
((${#args[@]} >= 2 && ${#args[@]} <= 3)) || usage
kind="${args[0]}"
plugin="${args[1]}"
params="${args[2]:-}"

ardour_dir=/usr/lib/ardour7
lua_tool=ardour7-lua
if ! command -v "$lua_tool" >/dev/null; then
    echo "host_check: $lua_tool not found: install Debian's ardour package (./run.sh hostcheck does)" >&2
    exit 2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/host_check.XXXXXX")"
cleanup() {
    if ((keep)); then echo "host_check: kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# A private home: Ardour's configuration, plug-in cache and blacklist live under it.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
mkdir -p "$XDG_CONFIG_HOME/ardour7" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$work/plugins"
unset VST3_PATH LXVST_PATH VST_PATH

# The plug-in goes where an installation would put it, in a folder of its own, and that folder is
# the search path (absolute paths are what Ardour lists, and what the Lua side matches).
case "$kind" in
vst3)
    [ -d "$plugin" ] || { echo "host_check: no VST 3 bundle folder at $plugin" >&2; exit 2; }
    cp -rL "$plugin" "$work/plugins/"
    target="$work/plugins/$(basename "$plugin")"
    scanner="$ardour_dir/ardour-vst3-scanner"
    blacklist="$XDG_CACHE_HOME/ardour7/vst3_x64_blacklist.txt"
    cache_glob="$XDG_CACHE_HOME/ardour7/vst/*.v3i"
    ;;
lxvst)
    [ -f "$plugin" ] || { echo "host_check: no shared object at $plugin" >&2; exit 2; }
    cp -L "$plugin" "$work/plugins/"
    target="$work/plugins/$(basename "$plugin")"
    scanner="$ardour_dir/ardour-vst-scanner"
    blacklist="$XDG_CACHE_HOME/ardour7/vst2_x64_blacklist.txt"
    cache_glob="$XDG_CACHE_HOME/ardour7/vst/*.v2i"
    ;;
lv2)
    target="$plugin"
    scanner=""
    blacklist=""
    cache_glob=""
    ;;
*) usage ;;
esac

# Ardour trusts a scan cache entry only when it is strictly newer than the plug-in, counted in whole
# seconds, and its scanner stamps the entry with the later of the two times. A copy made in the same
# second as the scan therefore leaves an entry that looks stale: the session scans again, and when
# that second scan also ends within the copy's second, Ardour takes the stale-looking result for a
# failed scan and blacklists the plug-in (about half the runs on an idle machine). An installed
# plug-in is older than its scan, so the copy is dated a few whole seconds back, as an installation
# made before the session would be.
if [ -n "$scanner" ]; then
    installed_at="@$(($(date +%s) - 5))"
    find "$target" -exec touch -h -d "$installed_at" {} +
fi

cat >"$XDG_CONFIG_HOME/ardour7/config" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="plugin-path-vst3" value="$work/plugins"/>
    <Option name="plugin-path-lxvst" value="$work/plugins"/>
  </Config>
</Ardour>
EOF

# Ardour never loads an unscanned VST in its own process: its scanner loads the plug-in in a
# separate process and writes what it found to the cache that the session tool then reads.
if [ -n "$scanner" ]; then
    echo "host_check: scanning $target"
    if ! LD_LIBRARY_PATH="$ardour_dir" timeout 120 "$scanner" -f -v "$target" >"$work/scan.log" 2>&1; then
        cat "$work/scan.log"
        echo "host_check: Ardour's scanner failed on $target"
        echo "hostcheck: 0 passed, 1 failed"
        exit 1
    fi
    grep -v '^$' "$work/scan.log" | sed 's/^/  scan: /' | head -20
    # The scanner ends with status 0 also when the plug-in would not load or instantiate; then it
    # has written no cache entry, and the session would only report the plug-in missing.
    if ! compgen -G "$cache_glob" >/dev/null; then
        cat "$work/scan.log"
        echo "host_check: Ardour's scanner wrote no cache entry for $target (the plug-in did not load)"
        echo "hostcheck: 0 passed, 1 failed"
        exit 1
    fi
fi

# Ardour's start-up plug-in discovery, which the session tool leaves out.
if ! g++ -shared -fPIC -O1 -o "$work/ardour_discover.so" "$here/ardour_discover.cpp" -ldl 2>"$work/build.log"; then
    cat "$work/build.log"
    echo "host_check: could not build the discovery preload"
    echo "hostcheck: 0 passed, 1 failed"
    exit 1
fi

# The VST 3 editor, opened and closed 20 times under a virtual X server. Ardour's session tool
# shows no plug-in editors, so our own small host (vst3_editor_host, built beside the bundle, or
# $VST3_EDITOR_HOST) does what a Linux host does: it embeds the view in a window of its own and
# drives it from a run loop; it fails when a window, descriptor or memory is left behind.
editor_failed=0
scan_failed=0
check_vst3_editor() {
    local host="${VST3_EDITOR_HOST:-$(dirname "$plugin")/tools/host_check/vst3_editor_host}"
    if [ ! -x "$host" ]; then
        echo "host_check: no editor check host at $host (it is built with the release tree)"
        return 1
    fi
    echo "host_check: opening the editor 20 times under Xvfb"
    if ! xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" timeout 300 "$host" "$target" 20 \
        >"$work/editor.log" 2>&1; then
        tail -n 20 "$work/editor.log"
        echo "host_check: the editor check failed"
        return 1
    fi
    tail -n 1 "$work/editor.log"
}
if [ "$kind" = vst3 ]; then
    check_vst3_editor || editor_failed=1
fi

# ---- Program change: where the start-up sound sits and which preset, in which bank, to switch to,
# told by program_choice (built beside the plug-in, or $PROGRAM_CHOICE) from the same install
# folder the plug-in will use; the Lua side gets it as its seventh argument.
program_choice=""
chooser="${PROGRAM_CHOICE:-$(dirname "$plugin")/tools/host_check/program_choice}"
if [ -x "$chooser" ]; then
    if program_choice="$("$chooser" "$rate" 2>"$work/program_choice.log")"; then
        echo "host_check: program change $program_choice (start-up bank MSB, LSB, program;" \
            "other bank MSB, LSB, program; offline distance and variation in dB)"
    else
        tail -n 5 "$work/program_choice.log"
        program_choice=""
    fi
else
    echo "host_check: no program choice tool at $chooser (it is built with the release tree)"
fi
# ---- end of the program change set-up

# The controller map step: the tool that puts a map into the saved state (built beside the
# plug-in, or $LEARN_STATE); the Lua side gets it as its eighth argument.
learn_state="${LEARN_STATE:-$(dirname "$plugin")/tools/host_check/learn_state}"
if [ ! -x "$learn_state" ]; then
    echo "host_check: no learn_state tool at $learn_state (it is built with the release tree)"
    learn_state=""
fi

# The editor hand (built beside the plug-in, or $EDITOR_HAND), preloaded with the discovery: the
# Lua side makes changes through it as the editor makes them (its ninth argument).
hand="${EDITOR_HAND:-$(dirname "$plugin")/tools/host_check/editor_hand.so}"
preload="$work/ardour_discover.so"
if [ "$kind" != lv2 ] && [ -f "$hand" ]; then
    hand="$(cd "$(dirname "$hand")" && pwd)/$(basename "$hand")"
    preload="$preload $hand"
else
    [ "$kind" = lv2 ] || echo "host_check: no editor hand at $hand (it is built with the release tree)"
    hand=""
fi

# After two session reloads Ardour 7.3's session tool can hang on its way out, with any plug-in:
# once the summary line is written it gets a few seconds to end, then it is stopped.
LD_PRELOAD="$preload" "$lua_tool" "$here/host_check.lua" \
    "$kind" "$target" "$work/session" "$params" "$rate" "$block" "$program_choice" "$learn_state" \
    "$hand" >"$work/ardour.log" 2>&1 &
pid=$!
deadline=$((SECONDS + 600))
while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do
    if grep -qE '^hostcheck: [0-9]+ passed' "$work/ardour.log"; then
        deadline=$((SECONDS < deadline - 10 ? SECONDS + 10 : deadline))
    fi
    sleep 1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "host_check: stopping Ardour's session tool, which did not end by itself"
    kill "$pid" 2>/dev/null || true
    sleep 2
    kill -9 "$pid" 2>/dev/null || true
fi
status=0
wait "$pid" 2>/dev/null || status=$?

grep '^hostcheck' "$work/ardour.log" || true
# Ardour adds a plug-in to its blacklist while its scanner runs and takes it off when the scan
# succeeds: an entry left behind is a scan that crashed, timed out or found nothing.
if [ -n "$blacklist" ] && [ -s "$blacklist" ]; then
    echo "host_check: Ardour blacklisted the plug-in during the session's scan:"
    sed 's/^/  blacklist: /' "$blacklist"
    grep -i -E 'scan|blacklist|vst' "$work/ardour.log" | grep -v '^hostcheck' | head -n 20 | sed 's/^/  ardour: /'
    scan_failed=1
fi
summary="$(grep -E '^hostcheck: [0-9]+ passed, [0-9]+ failed' "$work/ardour.log" | tail -n 1 || true)"
if [ -z "$summary" ]; then
    echo "host_check: Ardour ended (status $status) before the checks finished; last lines of its log:"
    tail -n 30 "$work/ardour.log"
    echo "hostcheck: 0 passed, 1 failed"
    exit 1
fi
if [[ "$summary" =~ ^hostcheck:\ ([0-9]+)\ passed,\ ([0-9]+)\ failed ]] &&
    ((BASH_REMATCH[1] > 0 && BASH_REMATCH[2] == 0 && editor_failed == 0 && scan_failed == 0)); then
    exit 0
fi
echo "host_check: failed; Ardour's log is $work/ardour.log"
keep=1
exit 1
