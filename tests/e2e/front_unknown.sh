#!/usr/bin/env bash
# Where the display does not say which window is in front, the palette stays as it is: no
# _NET_ACTIVE_WINDOW at all (no window manager that tells it yet, as mutter before an X11 window has
# had the focus) and None (an XWayland window manager while a native Wayland window has the focus)
# are no answer, not another application in front. A named window still decides.
source "$(dirname "$0")/lib.sh"
e2e_start_xvfb # and no window manager: nothing sets the property
folder=$(default_scripts_folder)
mkdir -p "$folder"
touch "$folder/a.jsx"
e2e_start_host
host=$(window_of Illustrator Illustrator)
e2e_start_palette
wait_until 10 palette_shown || fail "the palette is not shown"
xmessage -name other -title other "another application" &
E2E_PIDS+=($!)
wait_until 10 has_window Xmessage other || fail "the other window did not appear"
other=$(xdotool search --onlyvisible --class '^Xmessage$' | head -n1)

set_active() { xprop -root -f _NET_ACTIVE_WINDOW 32x -set _NET_ACTIVE_WINDOW "$1"; }
stays_shown() {
    sleep 2.5 # past two ticks of the watcher
    palette_shown || fail "the palette hid: $1"
}
stays_shown "with no active window named at all"
set_active 0
stays_shown "with the active window None"
set_active "$other"
wait_until 3 palette_hidden || fail "the palette stayed with another application named in front"
set_active 0
sleep 2.5
palette_hidden || fail "None brought the palette back"
set_active "$host"
wait_until 3 palette_shown || fail "the palette did not come back with the host named in front"
echo ok
