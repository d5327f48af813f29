#!/usr/bin/env bash
# The palette in a Wayland session: weston, on its own Xvfb display, runs the palette through XWayland.
# weston moves an XWayland window without telling it, so where the user dragged the palette is known
# only by asking the X server; the place it was dragged to is the one saved, and the next start puts
# the palette back there exactly. weston may also put a palette that shows again somewhere else than
# where it was hidden: the place saved is where the user last saw it.
source "$(dirname "$0")/lib.sh"
e2e_start_xvfb
outer=$DISPLAY

weston --backend=x11-backend.so --xwayland --idle-time=0 --no-config --socket=korvane-wayland \
    --width=1000 --height=740 >"$E2E_TMP/weston.log" 2>&1 &
E2E_PIDS+=($!)
xwayland_display() {
    sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$E2E_TMP/weston.log" | head -n1 | grep .
}
wait_until 30 xwayland_display || fail "weston did not start: $(cat "$E2E_TMP/weston.log")"
export DISPLAY=$(xwayland_display) WAYLAND_DISPLAY=korvane-wayland
# XWayland starts on the first connection, and weston's window manager with it.
wait_until 60 wm_running || fail "XWayland did not start: $(cat "$E2E_TMP/weston.log")"

folder="$E2E_TMP/scripts"
mkdir -p "$folder"
touch "$folder/one.jsx"
settings="$XDG_CONFIG_HOME/korvane.pref"
printf '%s\n' 300 200 200 300 "$folder" >"$settings"

origin() {
    window_geometry "$E2E_PALETTE" | cut -d' ' -f1,2
}
origin_is() {
    [ "$(origin)" = "$1" ]
}
stored_place() {
    head -n2 "$settings" | tr '\n' ' ' | sed 's/ $//'
}
quit_palette() {
    kill -TERM "$E2E_PALETTE_PID"
    wait_until 10 palette_ended || fail "the palette did not end on SIGTERM"
}

# Drags the palette by weston's title bar, on the display weston draws on, until the corner of its
# content is at ($1, $2). Now and then (about one run in ten here) weston takes no press on the
# palette's frame for seconds: the drag is tried again from where the palette is, the pointer first
# leaving weston's window and coming back.
drag_palette_to() {
    local attempt cx cy
    for attempt in 1 2 3; do
        read -r cx cy < <(origin)
        DISPLAY=$outer xdotool mousemove 1020 764 sleep 0.2 \
            mousemove $((cx + 100)) $((cy - 14)) sleep 0.5 mousedown 1 sleep 0.3 \
            mousemove $((cx + 100 + ($1 - cx) / 2)) $((cy - 14 + ($2 - cy) / 2)) sleep 0.3 \
            mousemove $((cx + 100 + $1 - cx)) $((cy - 14 + $2 - cy)) sleep 0.3 mouseup 1
        wait_until 3 origin_is "$1 $2" && return 0
        echo "drag $attempt left the palette at $(origin)" >&2
    done
    return 1
}

e2e_start_palette
sleep 3.5 # the first show settles
read -r x y < <(origin)
if ! drag_palette_to $((x + 150)) $((y + 120)); then
    # weston's pairing of an XWayland window with its surface is racy; a palette weston never framed
    # is started again, once.
    echo "weston took no drag of the palette; it is started again" >&2
    quit_palette
    e2e_start_palette
    sleep 3.5
    drag_palette_to $((x + 150)) $((y + 120)) ||
        fail "the drag did not move the palette: at $(origin), was at $x $y; weston: $(tail -n 20 "$E2E_TMP/weston.log")"
fi
quit_palette
[ "$(stored_place)" = "450 320" ] || fail "the dragged palette was saved at $(stored_place), not at 450 320"

e2e_start_palette
sleep 3.5
origin_is "$((x + 150)) $((y + 120))" || fail "the palette came back at $(origin), not where it was dragged to"
quit_palette
[ "$(stored_place)" = "450 320" ] || fail "a start and close without a move changed the place to $(stored_place)"

# Hidden soon after its start (another application in front), then shown again with the host.
e2e_start_host
e2e_start_palette
e2e_start_other_application
wait_until 10 palette_hidden || fail "the palette stayed shown with another application in front"
sleep 3.5
read -r hx hy _ hh < <(window_geometry "$(window_of Illustrator Illustrator)")
DISPLAY=$outer xdotool mousemove $((hx + 20)) $((hy + hh - 20)) click 1
wait_until 10 palette_shown || fail "the palette did not show again with the host in front"
sleep 1
seen=$(origin)
quit_palette
e2e_start_palette
sleep 3.5
origin_is "$seen" || fail "the palette came back at $(origin), not where it was last seen ($seen)"
echo "ok"
