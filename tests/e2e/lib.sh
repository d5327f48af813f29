# Shared by the end-to-end tests: a private X display (Xvfb + openbox), the host stand-in, the palette,
# and polling helpers. Source it, then call e2e_start_display. Everything started here is ended, by its
# process id, when the test's shell exits.
#
# Needs: KORVANE (the palette binary) and KORVANE_HOST (korvane-host) in the environment.

set -euo pipefail

E2E_PIDS=()
E2E_GROUPS=() # process groups ended whole (a real application and what it started), before E2E_PIDS
E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/korvane-e2e-XXXXXX")

e2e_cleanup() {
    local status=$?
    local pid group
    for group in "${E2E_GROUPS[@]}"; do
        kill -9 -- "-$group" 2>/dev/null || true
    done
    # Last started, first ended, each before the next, so that no program sees its display vanish.
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${E2E_PIDS[i]}
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 1 40); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if [ "$status" -ne 0 ] && [ -f "$E2E_TMP/korvane.err" ]; then
        echo "--- palette's standard error:"
        cat "$E2E_TMP/korvane.err"
    fi
    rm -rf "$E2E_TMP"
    exit "$status"
}
trap e2e_cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs the command until it succeeds or `seconds` pass; false on timeout.
wait_until() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds + 1))
    local start
    start=$(date +%s%N)
    while :; do
        if "$@" >/dev/null 2>&1; then
            return 0
        fi
        if [ $(($(date +%s%N) - start)) -ge $((seconds * 1000000000)) ] || [ "$SECONDS" -ge "$deadline" ]; then
            return 1
        fi
        sleep 0.05
    done
}

# Private folders for everything the programs write: settings, the host's socket, the boot volume.
e2e_private_environment() {
    unset KORVANE_BRIDGE
    export XDG_RUNTIME_DIR="$E2E_TMP/run"
    export XDG_CONFIG_HOME="$E2E_TMP/config"
    export KORVANE_VOLUME="$E2E_TMP/volume"
    # No first-start folder unless a test makes the data folder: without a stored folder or one from the
    # host, there is then nothing to list.
    export XDG_DATA_HOME="$E2E_TMP/data"
    mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$KORVANE_VOLUME"
    touch "$XDG_DATA_HOME"
    chmod 700 "$XDG_RUNTIME_DIR"
    export QT_QPA_PLATFORM=xcb
    export LANG=C.UTF-8
}

wm_running() {
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}

# Starts Xvfb on a display number it picks itself and makes it DISPLAY; the private folders first.
e2e_start_xvfb() {
    e2e_private_environment
    local fifo="$E2E_TMP/displayfd"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" 2>"$E2E_TMP/xvfb.err" &
    E2E_PIDS+=($!)
    local number
    read -r -t 60 number <"$fifo" || fail "Xvfb did not start: $(cat "$E2E_TMP/xvfb.err")"
    export DISPLAY=":$number"
}

# Starts Xvfb (e2e_start_xvfb), then openbox on it, or the window manager whose command is given.
e2e_start_display() {
    local wm=("$@")
    [ ${#wm[@]} -gt 0 ] || wm=(openbox --sm-disable)
    e2e_start_xvfb
    # Once in a while the window manager does not take the display on a loaded machine; it is given a
    # second try, and what it said is shown either way.
    local attempt manager
    for attempt in 1 2; do
        "${wm[@]}" >"$E2E_TMP/wm.log" 2>&1 &
        manager=$!
        E2E_PIDS+=($manager)
        if wait_until 30 wm_running; then
            return 0
        fi
        echo "${wm[0]} did not start (try $attempt): $(cat "$E2E_TMP/wm.log")" >&2
        kill "$manager" 2>/dev/null || true
    done
    fail "${wm[0]} did not start"
}

# The window id (decimal) of the first visible window of that WM_CLASS class and exact title.
window_of() {
    local id
    for id in $(xdotool search --onlyvisible --class "^$1\$" 2>/dev/null); do
        if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$2" ]; then
            echo "$id"
            return 0
        fi
    done
}

# "x y width height" of a window (decimal id): the corner of its content on the screen and its size.
window_geometry() {
    xwininfo -id "$1" | awk -F: '
        /Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
        /Width/ { w = $2 } /Height/ { h = $2 }
        END { gsub(/ /, "", x); gsub(/ /, "", y); gsub(/ /, "", w); gsub(/ /, "", h); print x, y, w, h }'
}

has_window() {
    [ -n "$(window_of "$1" "$2")" ]
}

visible_windows_of_class() {
    xdotool search --onlyvisible --class "^$1\$" 2>/dev/null | sort
}

# The WM_CLASS class of the active window, or nothing.
active_class() {
    local id
    id=$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
    [ -n "$id" ] && [ "$id" != 0x0 ] || return 0
    xprop -id "$id" WM_CLASS 2>/dev/null | sed -n 's/.*= ".*", "\(.*\)"$/\1/p'
}

active_class_is() {
    [ "$(active_class)" = "$1" ]
}

# Puts another application (an xmessage window) in front and waits until it is; its window id is left
# in E2E_OTHER.
e2e_start_other_application() {
    xmessage -name other -title other "another application" &
    E2E_PIDS+=($!)
    wait_until 10 active_class_is Xmessage || fail "the other window did not take the front"
    E2E_OTHER=$(xdotool search --onlyvisible --class '^Xmessage$' | head -n1)
}

# Starts the host stand-in with its journal in the test's folder; waits for its window and socket.
e2e_start_host() {
    "$KORVANE_HOST" --journal "$E2E_TMP/journal" "$@" 2>>"$E2E_TMP/host.err" &
    E2E_HOST_PID=$!
    E2E_PIDS+=($E2E_HOST_PID)
    wait_until 20 has_window Illustrator Illustrator || fail "the host's window did not appear"
    wait_until 10 test -S "$XDG_RUNTIME_DIR/korvane/host.sock" || fail "the host's socket did not appear"
}

e2e_stop_host() {
    kill -9 "$E2E_HOST_PID"
    wait "$E2E_HOST_PID" 2>/dev/null || true
}

is_dialog() {
    xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG
}

# The palette's window: the shown window of class and title "Korvane" that is not a dialog.
palette_window() {
    local id
    for id in $(xdotool search --onlyvisible --class '^Korvane$' 2>/dev/null); do
        if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = Korvane ] && ! is_dialog "$id"; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

# The palette's message boxes that are on screen, one window id a line.
message_boxes() {
    local id
    for id in $(xdotool search --onlyvisible --class '^Korvane$' 2>/dev/null); do
        if is_dialog "$id"; then
            echo "$id"
        fi
    done
}

message_box_count_is() {
    [ "$(message_boxes | grep -c .)" -eq "$1" ]
}

# Starts the palette in the background, its standard error into korvane.err.
e2e_launch_palette() {
    "$KORVANE" 2>>"$E2E_TMP/korvane.err" &
    E2E_PALETTE_PID=$!
    E2E_PIDS+=($E2E_PALETTE_PID)
}

# Starts the palette; waits until its window is shown and sets E2E_PALETTE to its window id.
e2e_start_palette() {
    e2e_launch_palette
    wait_until 20 palette_window || fail "the palette did not appear"
    E2E_PALETTE=$(palette_window)
}

palette_shown() {
    xwininfo -id "$E2E_PALETTE" | grep -q 'Map State: IsViewable'
}

palette_hidden() {
    ! palette_shown
}

palette_ended() {
    ! kill -0 "$E2E_PALETTE_PID" 2>/dev/null
}

# Dismisses the message box in front with the Return key, as a user would.
dismiss_message() {
    xdotool windowactivate --sync "$1" 2>/dev/null || true
    xdotool key Return
}

# Makes `window` (decimal id) active through the window manager, as a click on it would.
activate() {
    xdotool windowactivate --sync "$1"
}

# The default scripts folder of host version 14 on the test's boot volume.
default_scripts_folder() {
    echo "$KORVANE_VOLUME/Applications/Adobe Illustrator CS4/Presets.localized/Scripts.localized"
}

# One pixel column of the palette window at x, as "y r g b" lines from the top.
palette_column() {
    import -window "$E2E_PALETTE" "$E2E_TMP/column.png"
    # ImageMagick 7 writes a window with no colour in it as a grey image, one value per pixel.
    convert "$E2E_TMP/column.png" -crop "1x10000+$1+0" +repage -depth 8 txt:- |
        sed -n -e 's/^0,\([0-9]*\): *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4/p' \
            -e 's/^0,\([0-9]*\): *(\([0-9]*\)).*/\1 \2 \2 \2/p'
}

# The list's rows as the palette draws them, measured rather than assumed, so that fonts and styles
# do not matter: the list is the first white area from the top (under the menu bar), and a click on
# its first row highlights a band as tall as one row. Sets ROW_TOP and ROW_HEIGHT in the palette
# window's coordinates.
measure_rows() {
    local x list_top
    x=$(($(xwininfo -id "$E2E_PALETTE" | sed -n 's/^ *Width: //p') - 12))
    list_top=$(palette_column "$x" | awk '$2 == 255 && $3 == 255 && $4 == 255 { print $1; exit }')
    [ -n "$list_top" ] || fail "could not find the list in the palette"
    xdotool mousemove --window "$E2E_PALETTE" "$x" $((list_top + 3)) click 1
    highlighted_band() {
        read -r ROW_TOP ROW_HEIGHT < <(palette_column "$x" | awk '
            { blue = ($4 > $2 + 60) }
            blue && top == "" { top = $1 }
            !blue && top != "" && end == "" { end = $1 }
            END { if (top != "" && end != "") print top, end - top }')
        [ -n "${ROW_TOP:-}" ] && [ "$ROW_HEIGHT" -ge 8 ]
    }
    wait_until 5 highlighted_band || fail "no row was highlighted by a click on the list"
    highlighted_band
}

# Double-clicks the row with that index (from 0) of the palette's list.
double_click_row() {
    local y=$((ROW_TOP + $1 * ROW_HEIGHT + ROW_HEIGHT / 2))
    xdotool mousemove --window "$E2E_PALETTE" 30 "$y" click --repeat 2 --delay 60 1
}

# The expected journal record for a script: "<kind> <byte count> <path bytes>\n".
journal_record() {
    local count
    count=$(LC_ALL=C; printf '%s' "$2" | wc -c)
    printf '%s %d %s\n' "$1" "$count" "$2"
}

# The text of the last message the palette showed, as it reports it on standard error when started
# with KORVANE_REPORT_MESSAGES set (line breaks as "\n").
last_message() {
    sed -n 's/^korvane: message: //p' "$E2E_TMP/korvane.err" | tail -n1
}

# Waits at most `seconds` for one message box, checks that the palette's last message holds `text`,
# and dismisses the box with its default button: expect_message SECONDS TEXT.
expect_message() {
    wait_until "$1" message_box_count_is 1 || fail "no message: $2"
    local box text
    box=$(message_boxes)
    text=$(last_message)
    [[ "$text" == *"$2"* ]] || fail "message: $text (expected $2)"
    dismiss_message "$box"
    wait_until 10 message_box_count_is 0 || fail "the message did not go: $text"
}

# A session bus of the test's own, with a private home and data folders for the applications on it.
e2e_private_session() {
    export HOME="$E2E_TMP/home"
    export XDG_CACHE_HOME="$HOME/.cache"
    rm -f "$XDG_DATA_HOME"
    mkdir -p "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
    local fifo="$E2E_TMP/busfd"
    mkfifo "$fifo"
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$fifo" 2>"$E2E_TMP/dbus.err" &
    E2E_PIDS+=($!)
    read -r -t 30 DBUS_SESSION_BUS_ADDRESS <"$fifo" || fail "no session bus: $(cat "$E2E_TMP/dbus.err")"
    export DBUS_SESSION_BUS_ADDRESS
}

bus_name_owned() {
    gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.NameHasOwner "$1" | grep -q true
}

# Starts Inkscape with the arguments given in a process group of its own (its extensions' processes
# with it) and waits for its name on the session bus. Debian's Python runs its extensions.
e2e_launch_inkscape() {
    PATH=/usr/bin:/bin setsid inkscape "$@" >"$E2E_TMP/inkscape.log" 2>&1 &
    E2E_INKSCAPE_PID=$!
    E2E_GROUPS+=($E2E_INKSCAPE_PID)
    wait_until 90 bus_name_owned org.inkscape.Inkscape || fail "Inkscape did not come on the bus: $(cat "$E2E_TMP/inkscape.log")"
}

# Starts Inkscape on `file` (e2e_launch_inkscape) and waits for its window.
e2e_start_inkscape() {
    e2e_launch_inkscape "$1"
    inkscape_window() { xdotool search --onlyvisible --class '^Inkscape$' 2>/dev/null | head -n1 | grep .; }
    wait_until 60 inkscape_window || fail "Inkscape's window did not appear"
    E2E_INKSCAPE_WINDOW=$(inkscape_window)
}

e2e_stop_inkscape() {
    kill -9 -- "-$E2E_INKSCAPE_PID" 2>/dev/null || true
    wait "$E2E_INKSCAPE_PID" 2>/dev/null || true
}

# Activates one of Inkscape's actions over the session bus: inkscape_action OBJECT ACTION [PARAMETERS].
inkscape_action() {
    gdbus call --session -t 30 -d org.inkscape.Inkscape -o "/org/inkscape/Inkscape$1" \
        -m org.gtk.Actions.Activate "$2" "${3:-[]}" '{}' >/dev/null
}

# Writes Inkscape's current document, as it is now, to `file` (an SVG).
inkscape_export() {
    rm -f "$1"
    inkscape_action "" export-filename "[<'$1'>]" &&
        inkscape_action "" export-type "[<'svg'>]" &&
        inkscape_action "" export-do && test -s "$1"
}

# Starts GIMP on the image files given in a process group of its own (its plug-ins with it) and
# waits for its name on the session bus and an image window, whose id is then E2E_GIMP_WINDOW.
e2e_start_gimp() {
    PATH=/usr/bin:/bin setsid gimp --no-splash "$@" >"$E2E_TMP/gimp.log" 2>&1 &
    E2E_GIMP_PID=$!
    E2E_GROUPS+=($E2E_GIMP_PID)
    wait_until 120 bus_name_owned org.gimp.GIMP.UI || fail "GIMP did not come on the bus: $(cat "$E2E_TMP/gimp.log")"
    gimp_image_window() {
        local id
        for id in $(xdotool search --onlyvisible --class '^Gimp$' 2>/dev/null); do
            if xdotool getwindowname "$id" | grep -q -- '-[0-9]*\.[0-9]* ('; then
                echo "$id"
                return 0
            fi
        done
        return 1
    }
    wait_until 120 gimp_image_window || fail "GIMP's image window did not appear"
    E2E_GIMP_WINDOW=$(gimp_image_window)
}

# Sends Script-Fu text to GIMP as a batch command; GIMP runs it later, in the order sent.
gimp_batch() {
    gdbus call --session -t 30 -d org.gimp.GIMP.UI -o /org/gimp/GIMP/UI \
        -m org.gimp.GIMP.UI.BatchRun plug-in-script-fu-eval "$1" >/dev/null
}

# The colour of the top-left pixel of an image's active layer, as GIMP has it now: "#(r g b)".
gimp_pixel() {
    local answer="$E2E_TMP/pixel-$RANDOM"
    gimp_batch "(let ((p (open-output-file \"$answer\")))
                  (write (cadr (gimp-drawable-get-pixel (car (gimp-image-get-active-drawable $1)) 0 0)) p)
                  (close-output-port p))" || return 1
    wait_until 20 test -s "$answer" || return 1
    cat "$answer"
    rm -f "$answer"
}
