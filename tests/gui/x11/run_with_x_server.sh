#!/bin/sh
# Runs the given test program with an X server: a new virtual one (Xvfb) when it can be started,
# else the one in $DISPLAY; exits 77 (skipped) when there is none. The virtual server must not
# reset when the last client leaves, or the next test can find it gone for a moment. XVFB_SCREEN
# sets the virtual screen's size and depth (default 1024x768x24).
if command -v xvfb-run >/dev/null 2>&1 && xvfb-run -a true >/dev/null 2>&1; then
    exec xvfb-run -a -s "-screen 0 ${XVFB_SCREEN:-1024x768x24} -noreset" "$@"
fi
if [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi
echo "skipped: no X server could be started (install xvfb and xauth)"
exit 77
