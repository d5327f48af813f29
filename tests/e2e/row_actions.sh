#!/usr/bin/env bash
# Row actions from the mouse and the keyboard: a right-click on a script's row and パスをコピー put its
# absolute path on the clipboard; the menu key on the selected row and ファイルマネージャで表示 ask the
# desktop's file manager, over D-Bus, to show that file, with a startup id.
source "$(dirname "$0")/lib.sh"
e2e_start_display

# A session bus of the test's own, watched for the file manager's interface.
dbus-daemon --session --nofork --print-address=1 >"$E2E_TMP/bus" 2>"$E2E_TMP/bus.err" &
E2E_PIDS+=($!)
wait_until 10 test -s "$E2E_TMP/bus" || fail "no session bus"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$E2E_TMP/bus")
dbus-monitor --address "$DBUS_SESSION_BUS_ADDRESS" "interface='org.freedesktop.FileManager1'" >"$E2E_TMP/monitor" 2>&1 &
E2E_PIDS+=($!)

folder=$(default_scripts_folder)
mkdir -p "$folder"
touch "$folder/a b.jsx" "$folder/z.jsx"

e2e_start_host
e2e_start_palette
measure_rows

# The menu of a script's row: 実行, ショートカットを設定…, ファイルマネージャで表示, エディタで開く,
# パスをコピー, 再読み込み.
y=$((ROW_TOP + ROW_HEIGHT / 2))
xdotool mousemove --window "$E2E_PALETTE" 30 "$y" click 3
sleep 0.5
xdotool key Down Down Down Down Down Return
clipboard_is_path() {
    [ "$(xclip -o -selection clipboard)" = "$folder/a b.jsx" ]
}
wait_until 5 clipboard_is_path || fail "the clipboard holds \"$(xclip -o -selection clipboard 2>&1)\""

# The same row, selected, through the keyboard's menu key.
xdotool key Menu
sleep 0.5
xdotool key Down Down Down Return
uri="file://$(printf '%s' "$folder/a b.jsx" | sed 's/ /%20/g')"
wait_until 5 grep -q "ShowItems" "$E2E_TMP/monitor" || fail "the file manager was not asked: $(cat "$E2E_TMP/monitor")"
grep -qF "\"$uri\"" "$E2E_TMP/monitor" || fail "the file manager was asked for something else: $(cat "$E2E_TMP/monitor")"
# With a startup id that carries the X server's time, so that the window manager gives the file
# manager's window the focus.
grep -qE '^ *string "[^"]+_TIME[1-9][0-9]*"$' "$E2E_TMP/monitor" ||
    fail "the file manager was asked without a startup id: $(cat "$E2E_TMP/monitor")"
[ ! -s "$E2E_TMP/journal" ] || fail "a script ran: $(cat "$E2E_TMP/journal")"
message_box_count_is 0 || fail "a message appeared"
echo "ok"
