#!/usr/bin/env bash
# Project commands. Each installs the Debian packages it needs first (skipping what is present),
# so that it works alone on a fresh Debian 12 machine.
#
#   ./run.sh build        Release build of everything
#   ./run.sh test         Release build, then the whole unit test suite
#   ./run.sh sanitize     unit tests under AddressSanitizer and UndefinedBehaviorSanitizer
#   ./run.sh tsan         the synth object's thread stress tests, a state storm through
#                         Quillon.so and Marlow's instances made on several threads, under
#                         ThreadSanitizer
#   ./run.sh bench [args] Release build, then the benchmarks (args go to Google Benchmark)
#   ./run.sh compare [options] COMMIT
#                         Release build, then the benchmarks side by side with an earlier commit's
#                         (bench/compare.sh: options and output)
#   ./run.sh format       check that the sources follow .clang-format
#   ./run.sh hostcheck    Release build, then the plug-in checked in a real host (Ardour, headless)
#   ./run.sh install      Release build, then copies the VST 3 bundle Marlow.vst3 to ~/.vst3 and the
#                         VST 2 plug-in Quillon.so to ~/.vst
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ pkg-config git libgtest-dev libgmock-dev libbenchmark-dev clang-format
          libcairo2-dev libfontconfig-dev fonts-liberation2 locales juce-modules-source-data
          libx11-dev xvfb xauth fst-dev)
# The real-host check only: Ardour 7 with its Lua session tool (ardour7-lua).
HOSTCHECK_PACKAGES=(ardour)

# How long an install waits for another package manager (a second install, an unattended
# upgrade on a machine that has just started) to let go of its lock before it gives up.
APT_LOCK_WAIT_SECONDS="${TS_APT_LOCK_WAIT_SECONDS:-900}"

# Runs apt-get with the given arguments, waiting while another package manager holds a lock.
# apt-get waits for dpkg's lock itself (DPkg::Lock::Timeout, with its own message) but fails at
# once on the lock of its package lists or of its download cache: then the command is tried again
# every few seconds, quietly, until it gets on or the wait is over. Its messages are kept in
# English, so that a held lock is recognised.
apt_get() {
    local sudo=()
    # sudo drops the caller's environment: the variables go on its command line.
    if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
    local deadline=$((SECONDS + APT_LOCK_WAIT_SECONDS)) log status waiting=0
    log="$(mktemp)"
    while true; do
        local left=$((deadline - SECONDS))
        ((left > 0)) || left=1
        local run=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive LC_ALL=C apt-get
                   -o DPkg::Lock::Timeout="$left" "$@")
        status=0
        if ((waiting)); then
            "${run[@]}" >"$log" 2>&1 || status=$?
        else
            "${run[@]}" 2>&1 | tee "$log" || status=$?
        fi
        if ((status != 0)) && grep -q "Could not get lock" "$log" && ((SECONDS < deadline)); then
            if ((!waiting)); then
                echo "Another package manager holds its lock: waiting for it, at most" \
                    "${APT_LOCK_WAIT_SECONDS} s (TS_APT_LOCK_WAIT_SECONDS)..."
                waiting=1
            fi
            sleep 5
            continue
        fi
        if ((waiting)); then
            cat "$log"
            if ((status != 0)) && grep -q "Could not get lock" "$log"; then
                echo "Gave up after ${APT_LOCK_WAIT_SECONDS} s: the lock is still held." >&2
            fi
        fi
        rm -f "$log"
        return "$status"
    done
}

install_packages() {
    local missing=()
    for p in "${PACKAGES[@]}" "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        apt_get update
        apt_get install -y --no-install-recommends "${missing[@]}"
    fi
}

# A comma-decimal locale, so that the test of locale-independent files runs (it is skipped
# without one). Generating it takes a few seconds and needs root or sudo; it is skipped otherwise.
ensure_comma_locale() {
    if locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then return; fi
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if ! sudo -n true 2>/dev/null; then return; fi
        sudo="sudo"
    fi
    $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 2>/dev/null || true
}

# Every command builds the one release configuration of the preset (warnings as errors, as CI
# builds), so that `build` then `test` builds once.
build_release() {
    cmake --preset release
    cmake --build --preset release
}

source_files() {
    git ls-files -- '*.h' '*.cpp' | grep -v -E '(^|/)generated/'
}

cmd="${1:-}"
shift || true
case "$cmd" in
build)
    install_packages
    build_release
    ;;
test)
    install_packages
    ensure_comma_locale
    build_release
    ctest --preset release
    ;;
sanitize)
    install_packages
    ensure_comma_locale
    cmake --preset sanitize
    cmake --build --preset sanitize --target ts_unit_tests ts_x11_tests ts_vst2_editor_tests \
        ts_vst3_view_x11_tests
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --preset sanitize
    ;;
tsan)
    install_packages
    # The core and the stress tests' program, then both plug-ins and the program of their stress
    # tests (Quillon.so's state storm, Marlow's instances made on several host threads at once),
    # without the DSP's function versions, whose load-time resolvers ThreadSanitizer cannot start
    # beside. Any report fails the run.
    cmake --preset tsan
    cmake --build --preset tsan
    TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" ./build/tsan/tests/ts_stress_tests
    TAVOR_SORREL_DIR="$PWD/build/tsan/test-install/" TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" \
        ./build/tsan/tests/ts_plugin_stress_tests
    ;;
bench)
    install_packages
    build_release
    ./build/release/bench/ts_bench "$@"
    ;;
compare)
    install_packages
    build_release
    bench/compare.sh "$@"
    ;;
install)
    install_packages
    build_release
    mkdir -p "$HOME/.vst3"
    rm -rf "$HOME/.vst3/Marlow.vst3.new"
    cp -r build/release/Marlow.vst3 "$HOME/.vst3/Marlow.vst3.new"
    rm -rf "$HOME/.vst3/Marlow.vst3"
    mv "$HOME/.vst3/Marlow.vst3.new" "$HOME/.vst3/Marlow.vst3"
    echo "Installed $HOME/.vst3/Marlow.vst3"
    mkdir -p "$HOME/.vst"
    cp build/release/Quillon.so "$HOME/.vst/Quillon.so.new"
    mv "$HOME/.vst/Quillon.so.new" "$HOME/.vst/Quillon.so"
    echo "Installed $HOME/.vst/Quillon.so"
    ;;
format)
    install_packages
    source_files | xargs -P "$(nproc)" -n 16 clang-format --dry-run --Werror
    ;;
hostcheck)
    install_packages "${HOSTCHECK_PACKAGES[@]}"
    build_release
    # Args (e.g. --keep) go to the check script. Both plug-ins are checked even when the first fails.
    status=0
    tools/host_check/host_check.sh vst3 build/release/Marlow.vst3 "$@" || status=1
    tools/host_check/host_check.sh lxvst build/release/Quillon.so "$@" || status=1
    exit "$status"
    ;;
*)
    echo "usage: $0 build|test|sanitize|tsan|bench|compare|install|format|hostcheck" >&2
    exit 2
    ;;
esac
