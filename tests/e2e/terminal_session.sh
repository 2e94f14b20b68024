#!/usr/bin/env bash
# The program on a real terminal under tmux: the title screen and the menu as a
# user sees them, a few choices, the end, and the terminal given back.
set -euo pipefail
exe=$1
edition=$2
source "$(dirname "$0")/tmux_session.sh"

new_session -d -s "$session" -x 80 -y 25 -c "$work" "'$exe'; echo \"exit=\$?\"; stty -a | tr '\n' ' ' > stty.txt; sleep 30"
wait_for "Appuyez sur une touche"
screen=$(capture)
grep -q "^ \{20\}▓" <<<"$screen" || fail "banner"
if [ "$edition" = orvane ]; then
    grep -qF "▓▓▓▓▓  ver 1.11" <<<"$screen" || fail "version"
else
    grep -qF "ver 1.11" <<<"$screen" && fail "soft edition shows a version"
fi
[ "$(sed -n 14p <<<"$screen")" = "$(printf '%39s' '')Méthode de Hückel (HMO)" ] || fail "title line A"

tmux send-keys -t "$session" x
wait_for "0 - FIN"
screen=$(capture)
[ "$(sed -n 4p <<<"$screen")" = "             1 - Charger une molécule" ] || fail "menu row 4"
grep -qF "Diagonaliser" <<<"$screen" && fail "item 3 shown for an empty molecule"

# A Latin-1 byte and the next choice arrive in one write (a paste): the byte is
# one character of its own and the line end after it still ends the line.
tmux send-keys -t "$session" -H e9 0d 34 0d
wait_for "BENZENE"
grep -qF "             3 - Diagonaliser" <<<"$(capture)" || fail "item 3 after benzene"

tmux send-keys -t "$session" 7 Enter
sleep 0.5
capture | grep -qF "BENZENE" && fail "reset kept the molecule"
# Line input: backspace takes back a typed character.
tmux send-keys -t "$session" 9 BSpace 3 Enter
wait_for "Pas de molécule définie ou déjà calculée"
tmux send-keys -t "$session" Enter
wait_for "0 - FIN"
tmux send-keys -t "$session" 0 Enter
wait_for "exit=0"
sleep 0.3
grep -q " icanon " "$work/stty.txt" || { cat "$work/stty.txt"; fail "terminal left in raw mode"; }
grep -q " echo " "$work/stty.txt" || fail "terminal echo not restored"

# Ctrl-C ends the program and gives the terminal back.
tmux respawn-pane -k -t "$session" "'$exe'; echo \"exit=\$?\"; stty -a | tr '\n' ' ' > stty2.txt; sleep 30"
wait_for "Appuyez sur une touche"
tmux send-keys -t "$session" C-c
wait_for "exit=130"
sleep 0.3
grep -q " icanon " "$work/stty2.txt" || fail "terminal left in raw mode after Ctrl-C"
# The end of input (Ctrl-D) at a prompt ends the program and gives the terminal back.
tmux respawn-pane -k -t "$session" "'$exe'; echo \"exit=\$?\"; stty -a | tr '\n' ' ' > stty3.txt; sleep 30"
wait_for "Appuyez sur une touche"
tmux send-keys -t "$session" x
wait_for "0 - FIN"
tmux send-keys -t "$session" 6 Enter
wait_for "Votre choix"
tmux send-keys -t "$session" C-d
wait_for "exit=0"
sleep 0.3
grep -q " icanon " "$work/stty3.txt" || fail "terminal left in raw mode after the end of input"
capture | grep -q "exit=0" || fail "exit code after the end of input"
echo "terminal session ok"
