#!/usr/bin/env bash
# Starts the real tarnu on its own X server, under a window manager, and uses
# it as a person would: drags a file onto the marker field from another
# program, divides it (the result box must sit on the main window), types the
# source and target paths, presses Alt+G, answers the confirmation, reads the
# result box, opens the context menu over a label and closes with Alt+C;
# then starts as a file manager does with a file to open, and divides it;
# then divides under a file-size limit, which the window reports; then drops
# three books at once, one of which cannot be read, and reads the shelf's
# result box.
set -euo pipefail
tarnu=$1
drag_source=$2

work=$(mktemp -d)
# What the window remembers goes to the test's own configuration folder.
export XDG_CONFIG_HOME="$work/config"
xvfb_pid=
wm_pid=
source_pid=
tarnu_pid=
cleanup() {
    for pid in "$tarnu_pid" "$source_pid" "$wm_pid" "$xvfb_pid"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    tail -n 5 "$work"/*.log >&2 || true
    for id in $(xdotool search --name . 2>/dev/null); do xprop -id "$id" _NET_WM_NAME WM_STATE 2>&1 | tr '\n' ' '; xwininfo -id "$id" | grep "Map State"; done >&2
    exit 1
}

# A free display number, chosen by the server itself.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "the X server did not start"
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM

# A window manager that stacks and frames windows as a desktop does.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW && break; sleep 0.1; done
xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW || fail "the window manager did not start"

printf 'preface\r\n\\E one\r\ntext\r\n\\E two\r\n' >"$work/book.txt"
printf 'no marker here\r\nnor here\r\n' >"$work/plain.txt"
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
    fail "no window titled '$1' ${2:-}"
}

# Checks that the box is transient for the main window and stacked above it.
sits_on_main() {
    local box=$1 what=$2 transient stacking
    transient=$(xprop -id "$box" WM_TRANSIENT_FOR | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
    [ -n "$transient" ] && [ $((transient)) = "$main" ] || fail "$what is transient for '$transient', not the main window"
    stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
    local position=0 main_at= box_at=
    for id in $stacking; do
        position=$((position + 1))
        [ $((id)) = "$main" ] && main_at=$position
        [ $((id)) = "$box" ] && box_at=$position
    done
    [ -n "$main_at" ] && [ -n "$box_at" ] && [ "$box_at" -gt "$main_at" ] || fail "$what lies under the main window"
}

# Types the source and target paths into the main window's fields, as a
# person would, replacing what they held.
type_paths() {
    xdotool mousemove --window "$main" 125 19 click 1 key ctrl+a
    xdotool type --delay 20 "$1"
    xdotool mousemove --window "$main" 124 54 click 1 key ctrl+a
    xdotool type --delay 20 "$2"
}

# Presses Alt+G, answers the confirmation, and prints the box that ends the
# division, which must have the caption given.
divide() {
    xdotool key alt+g
    local confirm
    confirm=$(window '注意一定的保证无误！') || return
    xdotool windowactivate --sync "$confirm" key Return
    window "$1"
}

# Closes the main window with Alt+C; tarnu must then end, with status 0. The
# argument tells which start it was.
close_window() {
    xdotool windowactivate --sync "$main" key alt+c
    for _ in $(seq 100); do kill -0 "$tarnu_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$tarnu_pid" 2>/dev/null && fail "the window did not close${1:+ $1}"
    wait "$tarnu_pid" || fail "tarnu exited with status $?${1:+ $1}"
    tarnu_pid=
}

main=$(window 'Tarnu      按字符串进行文件分割')
geometry=$(xdotool getwindowgeometry "$main")
echo "$geometry" | grep -q 'Geometry: 376x124' || fail "main window geometry: $geometry"
# Away from the middle of the screen, where a box without an owner would open.
xdotool windowmove --sync "$main" 600 560

# A file dragged from another program onto the marker field is a drop on the
# window: it fills the source and target fields, not the marker.
"$drag_source" "$work/plain.txt" 2>"$work/drag-source.log" &
source_pid=$!
source_window=$(window 'tarnu-drag-source')
xdotool mousemove --window "$source_window" 100 50 mousedown 1
for step in 1 2 3 4; do xdotool mousemove_relative -- $((step * 5)) 0; sleep 0.1; done
eval "$(xdotool getwindowgeometry --shell "$main")"
for step in 1 2 3 4 5; do
    xdotool mousemove $((X + 100 * step / 5 + 20)) $((Y + 87 * step / 5)) # to the marker field
    sleep 0.1
done
xdotool mouseup 1
window "$work/plain.txt" >/dev/null # a drop's caption is the path alone
kill "$source_pid"
source_pid=

# A division that ends at once: its box sits on the main window.
xdotool windowactivate --sync "$main" key alt+g
confirm=$(window '注意一定的保证无误！')
sits_on_main "$confirm" "the confirmation box"
xdotool windowactivate --sync "$confirm" key Return
done_box=$(window '分割成功！')
sits_on_main "$done_box" "the result box"
xdotool windowactivate --sync "$done_box" key Return
[ "$(cat "$work/plain.txt1")" = "$(printf 'no marker here\r\nnor here\r')" ] || fail "the dropped file was not divided"

# Typed paths; the marker field still holds the marker.
type_paths "$work/book.txt" "$work/chapter"
window "Tarnu    $work/book.txt" >/dev/null # the caption follows the source field

done_box=$(divide '分割成功！')
sits_on_main "$done_box" "the result box"
xdotool windowactivate --sync "$done_box" key Return

[ "$(cat "$work/chapter2")" = "$(printf '\\E one\r\ntext\r')" ] || fail "piece 2 holds the wrong lines"
[ -f "$work/chapter3" ] && [ ! -e "$work/chapter4" ] || fail "expected exactly three pieces"

# A right click on a label opens the context menu; its A item shows the about box.
xdotool windowactivate --sync "$main"
xdotool mousemove --window "$main" 34 87 click 3
sleep 0.5
xdotool key a
window 'About' >/dev/null

close_window

# Started with a file, as a file manager's "Open with" starts it: the file
# is the source and the target, and the caption, as after a drop.
cp "$work/book.txt" "$work/opened.txt"
(cd "$work" && exec "$tarnu" opened.txt) 2>>"$work/tarnu.log" &
tarnu_pid=$!
main=$(window "$work/opened.txt" 'started with a file')
xdotool windowactivate --sync "$main"
done_box=$(divide '分割成功！')
xdotool windowactivate --sync "$done_box" key Return
[ "$(cat "$work/opened.txt3")" = "$(printf '\\E two\r')" ] || fail "the file named on the command line was not divided"
close_window "after starting with a file"

# Under a file-size limit, a piece that outgrows it is a failure the window
# reports, not a signal that ends the program.
{ printf 'preface\r\n\\E one\r\n'; for _ in $(seq 200); do printf '%048d\r\n' 0; done; } >"$work/big.txt"
(ulimit -f 4 && exec "$tarnu") 2>>"$work/tarnu.log" &
tarnu_pid=$!
main=$(window 'Tarnu      按字符串进行文件分割' 'under a file-size limit')
xdotool windowactivate --sync "$main"
type_paths "$work/big.txt" "$work/limited"
stopped=$(divide '分割未完成！')
sits_on_main "$stopped" "the failure box"
xdotool windowactivate --sync "$stopped" key Return
kill -0 "$tarnu_pid" 2>/dev/null || fail "the file-size limit ended the program"
close_window "under a file-size limit"

# A shelf: three books dropped at once, one of them a FIFO that cannot be
# divided; the others are divided into the target folder, each into pieces
# named after its own file, and one box lists the three.
mkdir "$work/shelf" "$work/pieces"
printf 'preface\r\n\\E one\r\n' >"$work/shelf/first.txt"
printf 'a\r\n\\E b\r\n\\E c\r\n' >"$work/shelf/second.txt"
mkfifo "$work/shelf/pipe.txt"
"$tarnu" 2>>"$work/tarnu.log" &
tarnu_pid=$!
main=$(window 'Tarnu      按字符串进行文件分割' 'for the shelf')
xdotool windowmove --sync "$main" 600 560
"$drag_source" "$work/shelf/first.txt" "$work/shelf/pipe.txt" "$work/shelf/second.txt" \
    2>"$work/drag-source.log" &
source_pid=$!
source_window=$(window 'tarnu-drag-source')
xdotool mousemove --window "$source_window" 100 50 mousedown 1
for step in 1 2 3 4; do xdotool mousemove_relative -- $((step * 5)) 0; sleep 0.1; done
eval "$(xdotool getwindowgeometry --shell "$main")"
for step in 1 2 3 4 5; do
    xdotool mousemove $((X + 100 * step / 5 + 20)) $((Y + 87 * step / 5))
    sleep 0.1
done
xdotool mouseup 1
# The caption lists the three in quotes, which xprop shows escaped.
for _ in $(seq 50); do xprop -id "$main" _NET_WM_NAME | grep -qF 'second.txt\"' && break; sleep 0.1; done
xprop -id "$main" _NET_WM_NAME | grep -qF "\\\"$work/shelf/first.txt\\\" \\\"$work/shelf/pipe.txt\\\" \\\"$work/shelf/second.txt\\\"" ||
    fail "the three books were not taken as a shelf: $(xprop -id "$main" _NET_WM_NAME)"
kill "$source_pid"
source_pid=
# The pieces go to a folder of their own, typed as the target.
xdotool mousemove --window "$main" 124 54 click 1 key ctrl+a
xdotool type --delay 20 "$work/pieces"
shelf_box=$(divide '分割未完成！')
sits_on_main "$shelf_box" "the shelf's result box"
# Its text is marked with the mouse, from the start of its first line (the
# warning icon stands left of it) to the end of its last, above the button
# row, and copied; the drag source prints the clipboard.
eval "$(xdotool getwindowgeometry --shell "$shelf_box")"
xdotool windowactivate --sync "$shelf_box"
xdotool mousemove --window "$shelf_box" 64 18 mousedown 1
sleep 0.2
for step in 1 2 3; do xdotool mousemove --window "$shelf_box" $((64 + step * 40)) $((18 + step * 10)); sleep 0.1; done
xdotool mousemove --window "$shelf_box" $((WIDTH - 12)) $((HEIGHT - 42))
sleep 0.2
xdotool mouseup 1
xdotool key ctrl+c
sleep 0.3
report=$("$drag_source" --clipboard 2>>"$work/drag-source.log")
for line in "3本书中2本分割完成。" "文件存放在“$work/pieces”。" "$work/shelf/first.txt：2个文件" \
    "$work/shelf/pipe.txt：无法读取源文件（这不是普通文件）！" "$work/shelf/second.txt：3个文件"; do
    grep -qxF "$line" <<<"$report" || fail "the shelf's result box lacks '$line': $report"
done
xdotool windowactivate --sync "$shelf_box" key Return
[ "$(cat "$work/pieces/first.txt2")" = "$(printf '\\E one\r')" ] || fail "the first book was not divided"
[ "$(cat "$work/pieces/second.txt3")" = "$(printf '\\E c\r')" ] || fail "the third book was not divided"
[ ! -e "$work/pieces/pipe.txt1" ] || fail "the FIFO left a piece"
close_window "after the shelf"
echo "PASS: dropped, divided, used the menu over a label, opened a file named on the command line, met a file-size limit, divided a shelf of three books and closed the window"
