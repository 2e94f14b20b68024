#!/usr/bin/env bash
# The real program with a real window, on a private X server: results item 3
# opens the window, F12 saves what it shows, "+" zooms and "-" zooms back, Esc
# closes the window and the text menu is back; item 4 shows every orbital
# until Enter is typed in the window; F11 shows the level diagram and back. The
# saved pictures are the golden ones.
# ORVANE_KEEP_PICTURES=<directory> keeps the files F12 saved. Skipped (77)
# without xvfb-run.
set -euo pipefail
exe=$(realpath "$1")
golden=$(realpath "$2")  # the edition's directory of golden images
keep=${ORVANE_KEEP_PICTURES:+$(realpath "$ORVANE_KEEP_PICTURES")}

source "$(dirname "$0")/window_session.sh"

menus() { grep -c "0 - retour au menu" record || true; }
title() { xdotool getwindowname "$window" 2>/dev/null || true; }
saved() { [ "$(title)" = "ORVANE - image enregistrée : $1" ]; }

mkfifo input
"$exe" < input > record 2> errors &
pid=$!
exec 3> input
# Benzene, diagonalise, Enter, results, item 3, orbital 1.
printf '\n4\n3\n\n9\n3\n1\n' >&3

window=$(timeout 10 xdotool search --sync --name '^ORVANE$' | head -1) || true
[ -n "$window" ] || fail "no window"
xdotool windowfocus --sync "$window"

xdotool key F12
wait_until "saved BENZENE-1.png"
xdotool key plus F12
wait_until "saved BENZENE-2.png"
xdotool key minus F12
wait_until "saved BENZENE-3.png"
cmp -s BENZENE-1.png "$golden/benzene-orbital-1.png" || fail "the window does not show the golden picture of orbital 1"
cmp -s BENZENE-2.png BENZENE-1.png && fail "+ did not zoom"
cmp -s BENZENE-3.png BENZENE-1.png || fail "- did not come back to scale 20"
# F11: the level diagram in place of the picture, then the picture again.
xdotool key F11 F12
wait_until "saved BENZENE-4.png"
cmp -s BENZENE-4.png "$golden/benzene-levels.png" || fail "F11 does not show the golden level diagram"
xdotool key F11 F12
wait_until "saved BENZENE-5.png"
cmp -s BENZENE-5.png BENZENE-1.png || fail "F11 again does not bring the picture back"

before=$(menus)
xdotool key Escape
wait_until "! xdotool search --name '^ORVANE' >/dev/null"
wait_until '[ "$(menus)" -gt "$before" ]'
tail -2 record | grep -qF "Votre choix :" || fail "the results menu waits for a choice"

printf '4\n' >&3
window=$(timeout 10 xdotool search --sync --name '^ORVANE$' | head -1) || true
[ -n "$window" ] || fail "no window for all orbitals"
xdotool windowfocus --sync "$window"
xdotool key F12
wait_until "saved BENZENE-6.png"
cmp -s BENZENE-6.png "$golden/benzene-all-orbitals.png" || fail "the window does not show the golden picture of all orbitals"
before=$(menus)
xdotool key Return
wait_until "! xdotool search --name '^ORVANE' >/dev/null"
wait_until '[ "$(menus)" -gt "$before" ]'
[ -z "$keep" ] || cp BENZENE-*.png "$keep"

printf '0\n0\n' >&3
exec 3>&-
status=0
wait "$pid" || status=$?
pid=""
[ "$status" = 0 ] || fail "exit code $status"
[ "$(tail -2 record | head -1)" = "      Votre choix : 0" ] || fail "the run ended elsewhere than at the main menu (a memory report?)"
echo "graphics session ok"
