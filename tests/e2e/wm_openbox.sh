#!/usr/bin/env bash
# The palette with openbox, which, like xfwm4, names no active window (None) for a moment at every
# change of focus: no active window is no application in front, so the palette stays as it is. The
# palette is a utility window, and each time it shows again it is above the host.
source "$(dirname "$0")/lib.sh"
e2e_start_display

folder=$(default_scripts_folder)
mkdir -p "$folder"
touch "$folder/one.jsx"

e2e_start_host
host=$(window_of Illustrator Illustrator)
e2e_start_palette
activate "$host"
wait_until 3 palette_shown || fail "the palette is not shown with the host in front"

xprop -id "$E2E_PALETTE" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_UTILITY ||
    fail "the palette is not a utility window: $(xprop -id "$E2E_PALETTE" _NET_WM_WINDOW_TYPE)"

# None as the active window, held for seconds rather than milliseconds: the palette stays shown. Then
# the same with another application in front: it stays hidden.
stays() {
    local i
    for i in $(seq 1 25); do
        "$1" || return 1
        sleep 0.1
    done
}
xprop -root -f _NET_ACTIVE_WINDOW 32x -set _NET_ACTIVE_WINDOW 0
stays palette_shown || fail "the palette hid when no window was active"
e2e_start_other_application
wait_until 3 palette_hidden || fail "the palette stayed on screen behind another application"
xprop -root -f _NET_ACTIVE_WINDOW 32x -set _NET_ACTIVE_WINDOW 0
stays palette_hidden || fail "the palette came back when no window was active"

# The palette's frame is above the host's in the window manager's stacking order.
above_host() {
    local stacking palette_at host_at i=0 id
    stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
    for id in $stacking; do
        [ $((id)) -eq "$E2E_PALETTE" ] && palette_at=$i
        [ $((id)) -eq "$host" ] && host_at=$i
        i=$((i + 1))
    done
    [ -n "${palette_at:-}" ] && [ -n "${host_at:-}" ] && [ "$palette_at" -gt "$host_at" ] &&
        xprop -id "$E2E_PALETTE" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE
}
for round in 1 2 3 4 5; do
    activate "$E2E_OTHER"
    wait_until 3 palette_hidden || fail "round $round: the palette did not hide"
    activate "$host"
    wait_until 3 palette_shown || fail "round $round: the palette did not come back"
    wait_until 2 above_host || fail "round $round: the palette came back under the host:" \
        "$(xprop -root _NET_CLIENT_LIST_STACKING; xprop -id "$E2E_PALETTE" _NET_WM_STATE)"
done
grep "korvane: bridge:" "$E2E_TMP/korvane.err" && fail "a bridge call failed"
echo "ok"
