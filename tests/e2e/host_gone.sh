#!/usr/bin/env bash
# With the host gone (its socket file left behind by a hard kill), the palette starts without a
# version, so there is no default folder: it says so, then fails to bring the host forward and asks
# for it to be started, then goes on running.
source "$(dirname "$0")/lib.sh"
e2e_start_display

e2e_start_host
e2e_stop_host
[ -S "$XDG_RUNTIME_DIR/korvane/host.sock" ] || fail "the dead host's socket file should still be there"

e2e_launch_palette
wait_until 15 message_box_count_is 1 || fail "no message about the empty list"
# The first message comes before the activate event is tried.
grep -q "getAiVer" "$E2E_TMP/korvane.err" || fail "the missing host was not reported"
grep -q "activate: no Illustrator window" "$E2E_TMP/korvane.err" && fail "the activate event came too early"
first=$(message_boxes)
dismiss_message "$first"

activate_failed() {
    grep -q "activate: no Illustrator window" "$E2E_TMP/korvane.err"
}
second_box() {
    local box
    box=$(message_boxes | head -n1)
    [ -n "$box" ] && [ "$box" != "$first" ]
}
wait_until 5 activate_failed || fail "the activate event was not tried after the first message"
wait_until 5 second_box || fail "no message asking for the host"
dismiss_message "$(message_boxes | head -n1)"
wait_until 5 message_box_count_is 0 || fail "the second message did not go"
kill -0 "$E2E_PALETTE_PID" || fail "the palette ended"
[ "$(grep -c "activate: no Illustrator window" "$E2E_TMP/korvane.err")" -eq 1 ] || fail "more than one activate event"
echo "ok"
