#!/usr/bin/env bash
# The palette with fluxbox, which gives the focus to every window that is mapped unless the window
# says it must not take it: the palette that shows again with the host in front leaves the focus with
# the host, and asks for no attention.
source "$(dirname "$0")/lib.sh"
export HOME="$E2E_TMP/home" # fluxbox writes its settings there
# Without a background of none, fluxbox runs fbsetbg, which on a machine with no wallpaper setter puts
# up an xmessage of its own a moment later; that window would take the front from the host.
mkdir -p "$HOME/.fluxbox"
echo "background: none" >"$HOME/.fluxbox/overlay"
echo "session.styleOverlay: $HOME/.fluxbox/overlay" >"$HOME/.fluxbox/init"
e2e_start_display fluxbox

folder=$(default_scripts_folder)
mkdir -p "$folder"
touch "$folder/one.jsx"

e2e_start_host
host=$(window_of Illustrator Illustrator)
e2e_start_palette
e2e_start_other_application
for round in 1 2 3 4 5; do
    activate "$E2E_OTHER"
    wait_until 3 palette_hidden || fail "round $round: the palette did not hide"
    activate "$host"
    wait_until 3 palette_shown || fail "round $round: the palette did not come back"
    sleep 0.5 # the window manager's answer to the map
    active_class_is Illustrator || fail "round $round: the palette took the focus: $(active_class)"
    if xprop -id "$E2E_PALETTE" _NET_WM_STATE | grep -q _NET_WM_STATE_DEMANDS_ATTENTION; then
        fail "round $round: the palette asks for attention"
    fi
done
echo "ok"
