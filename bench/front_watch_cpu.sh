#!/usr/bin/env bash
# What watching the front application costs: the CPU time korvane uses while the host stays in front,
# on Xvfb with openbox, as a share of one core, and how often its threads wake. Measured three times:
# with the platform's own bridge, which asks the X server in-process every second and hears of
# active-window changes; the same with a script folder of 100,000 files that the list follows
# (watched, unchanged); and with a KORVANE_BRIDGE folder whose 169-frontAppli starts a helper that
# runs xprop, counting the helpers' CPU time too. CPU time is the scheduler's own nanosecond count (/proc/PID/task/*/schedstat: time on
# the CPU, then times run); the helpers', which only the kernel's waited-for-children total holds, in
# clock ticks. Builds nothing.
#
#   bench/front_watch_cpu.sh [path/to/korvane [path/to/korvane-host]]     (SECONDS_PER_RUN=60)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export KORVANE=$(realpath "${1:-$here/build/korvane}")
export KORVANE_HOST=$(realpath "${2:-$here/build/host/korvane-host}")
duration=${SECONDS_PER_RUN:-60}
[ -x "$KORVANE" ] && [ -x "$KORVANE_HOST" ] || { echo "build korvane and korvane-host first" >&2; exit 2; }

source "$here/tests/e2e/lib.sh"
e2e_start_display
folder=$(default_scripts_folder)
mkdir -p "$folder"
touch "$folder/a.jsx"
ticks_per_second=$(getconf CLK_TCK)

# The process's CPU nanoseconds and times its threads were run, summed over its threads: "ns runs".
own_counts() { cat /proc/"$1"/task/*/schedstat | awk '{ ns += $1; runs += $3 } END { printf "%.0f %.0f", ns, runs }'; }
# The same, with the CPU time of its waited-for children added (clock ticks turned to nanoseconds).
all_counts() {
    local children
    children=$(sed 's/.*) //' "/proc/$1/stat" | awk -v hz="$ticks_per_second" '{ printf "%.0f", ($14 + $15) * 1e9 / hz }')
    own_counts "$1" | awk -v c="$children" '{ printf "%.0f %.0f", $1 + c, $2 }'
}

# Starts the palette, puts the host in front, and prints the palette's CPU share (percent of one
# core) and its wakeups per second over `duration` seconds, counted by `counter`.
measure() {
    local counter=$1
    e2e_start_palette
    activate "$(window_of Illustrator Illustrator)"
    wait_until 5 active_class_is Illustrator || fail "the host did not come to the front"
    sleep 5 # start-up (listing a large folder among it) is not what is measured
    local before after
    before=$($counter "$E2E_PALETTE_PID")
    sleep "$duration"
    active_class_is Illustrator && palette_shown || fail "the host left the front during the run"
    after=$($counter "$E2E_PALETTE_PID")
    kill "$E2E_PALETTE_PID"
    wait_until 10 palette_ended || kill -9 "$E2E_PALETTE_PID"
    awk -v b="$before" -v a="$after" -v s="$duration" 'BEGIN {
        split(b, x, " "); split(a, y, " ")
        printf "%.4f %.2f", 100 * (y[1] - x[1]) / 1e9 / s, (y[2] - x[2]) / s }'
}

e2e_start_host
read -r in_process in_process_wakeups <<<"$(measure own_counts)"

# The same, the list following a folder of 100,000 files that nothing changes meanwhile.
big="$E2E_TMP/big"
mkdir -p "$big"
(cd "$big" && seq -f 'f%06.0f.jsx' 1 100000 | xargs touch)
printf '100\n60\n180\n420\n%s\n' "$big" >"$XDG_CONFIG_HOME/korvane.pref"
read -r with_big_folder with_big_folder_wakeups <<<"$(measure own_counts)"
rm -f "$XDG_CONFIG_HOME/korvane.pref"

helpers="$E2E_TMP/helpers"
mkdir -p "$helpers"
printf '#!/bin/sh\necho 14.0.0\n' >"$helpers/168-getAiVer"
cat >"$helpers/169-frontAppli" <<'HELPER'
#!/bin/sh
id=$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
[ -n "$id" ] || exit 0
xprop -id "$id" WM_CLASS | sed -n 's/.*= ".*", "\(.*\)"$/\1/p'
HELPER
chmod +x "$helpers"/*
read -r by_helper by_helper_wakeups <<<"$(KORVANE_BRIDGE="$helpers" measure all_counts)"

echo "korvane's CPU time with the host in front, ${duration} s each, as a share of one core:"
printf '  in-process X11 watcher:             %8.4f %%  (goal: at most 0.1 %%), %6.2f wakeups/s\n' \
    "$in_process" "$in_process_wakeups"
printf '  the same, following 100,000 files:  %8.4f %%,  %6.2f wakeups/s\n' \
    "$with_big_folder" "$with_big_folder_wakeups"
printf '  helper process each second (xprop): %8.4f %%,  %6.2f wakeups/s of the palette\n' \
    "$by_helper" "$by_helper_wakeups"
awk -v a="$in_process" -v b="$by_helper" 'BEGIN {
    if (a > 0) printf "  the helper costs %.0f times as much\n", b / a
    else print "  the in-process watcher used no measurable CPU time" }'
