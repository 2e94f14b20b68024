#!/usr/bin/env bash
# A terminal smaller than 80 x 25 under tmux: one line says so until the
# terminal is large enough, then the screen is drawn whole; a resize while the
# menu waits, a stop and a continue (kill -TSTP, kill -CONT) and Ctrl-C.
set -euo pipefail
exe=$1
edition=$2
source "$(dirname "$0")/tmux_session.sh"
resize() { tmux resize-window -t "$session" -x "$1" -y "$2"; }

# The program's own process id, to stop and continue it (other tests run the
# same executable at the same time).
new_session -d -s "$session" -x 80 -y 24 -c "$work" "sh -c 'echo \$\$ > pid; exec \"$exe\"'; echo \"exit=\$?\"; stty -a | tr '\n' ' ' > stty.txt; sleep 30"
wait_for "Terminal de 80 × 24 trop petit : agrandissez-le à 80 × 25 (ou Ctrl-C)."
[ "$(capture | grep -c .)" -eq 1 ] || fail "more than the one line"
capture | grep -qF "▓" && fail "the title drawn on a small terminal"
resize 80 25
wait_for "Appuyez sur une touche"
capture | grep -qF "trop petit" && fail "the message left on the screen"
grep -q "^ \{20\}▓" <<<"$(capture)" || fail "banner after the resize"

tmux send-keys -t "$session" x
wait_for "0 - FIN"
tmux send-keys -t "$session" 4 Enter
wait_for "BENZENE"
menu=$(capture)
resize 60 30
wait_for "Terminal de 60 × 30 trop petit"
resize 100 30
wait_for "BENZENE"
[ "$(capture | cut -c1-80 | sed 's/ *$//' | head -25)" = "$(sed 's/ *$//' <<<"$menu")" ] || fail "the menu not drawn again as it was"

# Keys typed during the wait are not lost: choice 7 empties the molecule.
tmux send-keys -t "$session" 7 Enter
sleep 0.5
capture | grep -qF "BENZENE" && fail "the menu did not take a choice after the resize"

# A stop gives the terminal back; the continue draws the screen again.
tmux send-keys -t "$session" 4 Enter
wait_for "BENZENE"
pid=$(cat "$work/pid")
kill -TSTP "$pid"
sleep 0.5
capture | grep -qF "0 - FIN" && fail "the screen kept while stopped"
kill -CONT "$pid"
wait_for "0 - FIN"
wait_for "BENZENE"
tmux send-keys -t "$session" 7 Enter
sleep 0.5
capture | grep -qF "BENZENE" && fail "no raw input after the continue"

# Ctrl-Z stops it the same way; fg (here kill -CONT) brings the screen back.
tmux send-keys -t "$session" 4 Enter
wait_for "BENZENE"
tmux send-keys -t "$session" C-z
sleep 0.5
capture | grep -qF "0 - FIN" && fail "the screen kept after Ctrl-Z"
kill -CONT "$pid"
wait_for "BENZENE"
tmux send-keys -t "$session" 7 Enter
sleep 0.5
capture | grep -qF "BENZENE" && fail "no raw input after Ctrl-Z and the continue"

# Ctrl-C during the wait for room ends the run and gives the terminal back.
resize 80 20
wait_for "trop petit"
tmux send-keys -t "$session" C-c
wait_for "exit=130"
sleep 0.3
grep -q " icanon " "$work/stty.txt" || fail "terminal left in raw mode"
grep -q " echo " "$work/stty.txt" || fail "terminal echo not restored"
echo "small terminal ok"
