#!/usr/bin/env bash
# Compares the benchmarks of this checkout with those of an earlier commit, side by side in one
# run: the earlier commit's ts_bench is built in a worktree of its own (kept under
# build/compare/<commit> for the next run), then the two binaries take turns, round by round,
# pinned to one core, so that a machine's slow spells fall on both alike. For each benchmark it
# prints both medians and the median, quartiles and range of the per-round ratios (this
# checkout's time over the earlier one's): a ratio of 0.5 means this checkout takes half the time.
#
#   bench/compare.sh [--rounds N] [--core C] [--min-time S] [--filter REGEX] COMMIT
#
# Defaults: 16 rounds on core 3, 0.2 s a benchmark and run, the realistic patch with its effects.
# This checkout's binary is build/release/bench/ts_bench (`./run.sh compare` builds it first).
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=16
core=3
minTime=0.2
filter='BM_EngineRealistic/effects:1$'
usage() {
    echo "usage: $0 [--rounds N] [--core C] [--min-time S] [--filter REGEX] COMMIT" >&2
    exit 2
}
while (($#)); do
    case "$1" in
    --rounds) rounds="${2:?}"; shift 2 ;;
    --core) core="${2:?}"; shift 2 ;;
    --min-time) minTime="${2:?}"; shift 2 ;;
    --filter) filter="${2:?}"; shift 2 ;;
    -h | --help) usage ;;
    -*) usage ;;
    *) break ;;
    esac
done
(($# == 1)) || usage
[[ "$rounds" =~ ^[1-9][0-9]*$ && "$core" =~ ^[0-9]+$ ]] || usage

commit=$(git rev-parse --verify --quiet "$1^{commit}") || {
    echo "$0: no commit '$1' in this repository" >&2
    exit 2
}
short=$(git rev-parse --short "$commit")
current=build/release/bench/ts_bench
[ -x "$current" ] || {
    echo "$0: $current is missing: build this checkout first (./run.sh build)" >&2
    exit 2
}

# The earlier commit's benchmarks, built once.
base="$PWD/build/compare/$short"
earlier="$base/build/bench/ts_bench"
if [ ! -x "$earlier" ]; then
    rm -rf "$base"
    git worktree prune
    git worktree add --detach "$base/src" "$commit" >/dev/null
    cmake -S "$base/src" -B "$base/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$base/build" --target ts_bench
fi

# One line per benchmark and run: round, which build, name, real time in ns.
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((r = 1; r <= rounds; ++r)); do
    for which in earlier current; do
        binary=$earlier
        [ "$which" = current ] && binary=$current
        taskset -c "$core" "$binary" --benchmark_filter="$filter" --benchmark_min_time="$minTime" \
            --benchmark_format=csv 2>/dev/null |
            awk -F, -v r="$r" -v w="$which" '$1 ~ /^"BM_/ { gsub(/"/, "", $1); print r, w, $1, $3 }' \
                >>"$results"
    done
done
[ -s "$results" ] || {
    echo "$0: no benchmark matched '$filter'" >&2
    exit 1
}

echo "this checkout ($(git rev-parse --short HEAD)) against $short: $rounds rounds on core $core"
printf '%-44s %12s %12s %7s %15s %15s\n' benchmark "$short us" "now us" ratio "quartiles" "range"
awk '
function median(a, n,    i, j, t) {
    for (i = 2; i <= n; ++i) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; --j) a[j + 1] = a[j]; a[j + 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
function quantile(a, n, q,    x, i) { x = 1 + (n - 1) * q; i = int(x); return i >= n ? a[n] : a[i] + (x - i) * (a[i + 1] - a[i]) }
{ t[$3, $2, $1] = $4; names[$3] = 1; if ($1 > last) last = $1 }
END {
    for (name in names) {
        ne = nc = nr = 0
        for (r = 1; r <= last; ++r) {
            if ((name, "earlier", r) in t) e[++ne] = t[name, "earlier", r]
            if ((name, "current", r) in t) c[++nc] = t[name, "current", r]
            if ((name, "earlier", r) in t && (name, "current", r) in t && t[name, "earlier", r] > 0)
                q[++nr] = t[name, "current", r] / t[name, "earlier", r]
        }
        if (nr == 0) continue
        me = median(e, ne); mc = median(c, nc); mq = median(q, nr)
        printf "%-44s %12.1f %12.1f %7.3f %7.3f..%-7.3f %7.3f..%-7.3f\n", name, me / 1000, mc / 1000, mq,
            quantile(q, nr, 0.25), quantile(q, nr, 0.75), q[1], q[nr]
    }
}' "$results" | sort
