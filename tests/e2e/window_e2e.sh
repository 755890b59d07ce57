#!/usr/bin/env bash
# Starts the real tarnu on its own X server and uses it as a person would:
# types the source and target paths, presses Alt+G, answers the confirmation,
# reads the result box and closes the window with Alt+C.
set -euo pipefail
tarnu=$1

work=$(mktemp -d)
xvfb_pid=
tarnu_pid=
cleanup() {
    [ -n "$tarnu_pid" ] && kill "$tarnu_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A free display number, chosen by the server itself.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "the X server did not start"
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM

printf 'preface\r\n\\E one\r\ntext\r\n\\E two\r\n' >"$work/book.txt"
"$tarnu" 2>"$work/tarnu.log" &
tarnu_pid=$!

# Waits for a window whose title is exactly the text and prints its id.
window() {
    local id title
    for _ in $(seq 100); do
        for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
            title=$(xprop -id "$id" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p')
            [ "$title" = "$1" ] && { echo "$id"; return; }
        done
        sleep 0.2
    done
    fail "no window titled '$1'"
}

main=$(window 'Tarnu      按字符串进行文件分割')
geometry=$(xdotool getwindowgeometry "$main")
echo "$geometry" | grep -q 'Geometry: 376x124' || fail "main window geometry: $geometry"
xdotool windowfocus --sync "$main"

# The marker field has the focus; five Tabs reach the source field.
xdotool key --delay 50 Tab Tab Tab Tab Tab
xdotool type --delay 20 "$work/book.txt"
xdotool key --delay 50 Tab Tab
xdotool type --delay 20 "$work/chapter"
window "Tarnu    $work/book.txt" >/dev/null # the caption follows the source field

xdotool key alt+g
confirm=$(window '注意一定的保证无误！')
xdotool windowfocus --sync "$confirm" key Return
done_box=$(window '分割成功！')
xdotool windowfocus --sync "$done_box" key Return

[ "$(cat "$work/chapter2")" = "$(printf '\\E one\r\ntext\r')" ] || fail "piece 2 holds the wrong lines"
[ -f "$work/chapter3" ] && [ ! -e "$work/chapter4" ] || fail "expected exactly three pieces"

xdotool windowfocus --sync "$main" key alt+c
for _ in $(seq 100); do kill -0 "$tarnu_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$tarnu_pid" 2>/dev/null && fail "the window did not close"
wait "$tarnu_pid" || fail "tarnu exited with status $?"
tarnu_pid=
echo "PASS: divided through the window and closed it"
