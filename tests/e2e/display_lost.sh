#!/usr/bin/env bash
# The X server ends while a window of the program is open (the graphic editor,
# then results item 3's picture): the run ends at once, the terminal is given
# back, one line says why, the exit code is 3. On a terminal under tmux, with
# a private Xvfb that the test kills. Skipped (77) without Xvfb.
set -euo pipefail
exe=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
edition=$2
command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is not installed"; exit 1; }
session="orvane-display-$$-$edition"
tmux() { command tmux -L "$session" "$@"; }  # a server of its own
work=$(mktemp -d)
server=""
cleanup() {
    tmux kill-server 2>/dev/null || true
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

capture() { tmux capture-pane -p -t "$session"; }
source "$here/tmux_new_session.sh"
errors=errors  # the error output of the run under test
fail() { echo "FAIL: $*"; echo "---- screen:"; capture; echo "---- errors:"; cat "$errors" 2>/dev/null; exit 1; }
wait_for() {  # condition, seconds; false when the time runs out
    local deadline=$((SECONDS + ${2:-10}))
    until eval "$1"; do
        ((SECONDS > deadline)) && return 1
        sleep 0.1
    done
}
wait_until() { wait_for "$@" || fail "timed out waiting for: $1"; }

start_server() {
    rm -f display
    Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp 4>display 2>/dev/null &
    server=$!
    wait_until "[ -s display ]"
    display=":$(cat display)"
    # Taking connections, before the program tries one.
    wait_until "DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1"
}

window_open() { DISPLAY=$display xdotool search --name '^ORVANE' >/dev/null 2>&1; }
refused() { capture | grep -qF "Impossible d'ouvrir l'"; }

# keys to send before the window opens, one per argument. What is tested is
# the loss of the display: a window the X server refused to open (seen once,
# on a loaded machine, with nothing on the program's error output) is logged
# with the server's state and the run starts again on a new server. Each run
# has an error output of its own: the one given up may still write to its
# own as it ends (the sanitizers' summary at exit).
run_until_window() {
    local attempt
    for attempt in 1 2 3; do
        tmux kill-session -t "$session" 2>/dev/null || true
        errors="errors.$SECONDS.$attempt"
        new_session -d -s "$session" -x 80 -y 25 -c "$work" \
            "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=$display '$exe' 2>$errors; echo \"exit=\$?\"; stty -a | tr '\n' ' ' > stty.txt; sleep 60"
        wait_until "capture | grep -qF 'Appuyez sur une touche'"
        tmux send-keys -t "$session" x
        for keys in "$@"; do
            sleep 0.3
            tmux send-keys -t "$session" "$keys" Enter
        done
        wait_until "window_open || refused"
        window_open && return 0
        echo "attempt $attempt: the window did not open on $display;" \
             "server running: $(kill -0 "$server" 2>/dev/null && echo yes || echo no);" \
             "taking connections: $(DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && echo yes || echo no)"
        kill -9 "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
        start_server
    done
    fail "the window did not open in $attempt attempts"
}

lose_display() {
    local started=$SECONDS
    kill -9 "$server"
    wait "$server" 2>/dev/null || true
    server=""
    wait_until "capture | grep -q '^exit='" 10
    capture | grep -qx "exit=3" || fail "exit code: $(capture | grep '^exit=')"
    ((SECONDS - started <= 5)) || fail "the end took $((SECONDS - started)) s"
    [ "$(cat "$errors")" = "$(basename "$exe"): l'écran graphique a été perdu, fin du programme." ] || fail "the message"
    sleep 0.3
    grep -q " icanon " stty.txt || fail "terminal left in raw mode"
    grep -q " echo " stty.txt || fail "terminal echo not restored"
}

start_server
run_until_window 8 ""          # the graphic editor, no background
lose_display

start_server
run_until_window 4 3 "" 9 3 1  # benzene, diagonalised, results item 3, orbital 1
lose_display
echo "display lost ok"
