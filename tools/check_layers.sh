#!/usr/bin/env bash
# Checks that every source file includes only from its own layer or the layers below it.
# The layers, lowest first (a folder's subfolders belong to it; folders on one line are peers
# and may not include each other):
#
#   platform                        the operating system calls
#   dsp/common                      numeric helpers, tables and modulation plumbing every DSP layer shares
#   dsp/voice                       one voice
#   dsp/effects                     the effect modules (the equaliser uses the voice's matched filter)
#   dsp/engine                      16 voices, keyboard, arpeggiators, matrix, the effects chain
#   params                          the parameter model: ids, table, curves, display, memory layout
#   presets                         preset files and the preset library
#   synth  tools/user_manual/UserManualDocument   the synth object; the manual the plug-ins embed
#   gui/toolkit
#   gui/controls
#   gui/editor
#   formats/vst2  formats/vst3      the plug-in bindings
#
# tests/, bench/ and the rest of tools/ may include anything. Includes outside these folders
# (system and SDK headers) are not checked. Run from anywhere; exits 1 and lists each offending
# line when an include points upwards or sideways.
set -euo pipefail
cd "$(dirname "$0")/.."

LAYERS="platform:0 dsp/common:1 dsp/voice:2 dsp/effects:3 dsp/engine:4 params:5 presets:6 \
synth:7 tools/user_manual/UserManualDocument:7 gui/toolkit:8 gui/controls:9 gui/editor:10 \
formats/vst2:11 formats/vst3:11"

find platform dsp params presets synth gui formats tools/user_manual \
    \( -name '*.h' -o -name '*.cpp' \) -print 2>/dev/null | sort |
    xargs awk -v layers="$LAYERS" '
    BEGIN {
        n = split(layers, list, " ")
        for (i = 1; i <= n; ++i) {
            split(list[i], pair, ":")
            name[i] = pair[1]; rank[i] = pair[2]
        }
        bad = 0
    }
    # The layer a path lies in (the longest matching folder), or 0 for none.
    function layerOf(path,    i, best, len) {
        best = 0; len = 0
        for (i = 1; i <= n; ++i)
            if (index(path, name[i] "/") == 1 || index(path, name[i] ".") == 1)
                if (length(name[i]) > len) { best = i; len = length(name[i]) }
        return best
    }
    FNR == 1 { own = layerOf(FILENAME) }
    own > 0 && /^[ \t]*#[ \t]*include[ \t]*"/ {
        split($0, parts, "\"")
        target = layerOf(parts[2])
        if (target == 0 || target == own) next
        if (rank[target] < rank[own]) next
        printf "%s:%d: %s includes %s from %s\n", FILENAME, FNR, name[own], parts[2], name[target]
        bad = 1
    }
    END { exit bad }
    ' && echo "layers: every include points downwards"
