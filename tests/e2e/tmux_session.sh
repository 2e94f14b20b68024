# Sourced by the sessions of the real program under tmux: the session's name,
# a work directory and their clean-up, and the helpers capture, new_session,
# wait_for and fail. The script sets exe and edition before sourcing this file.
session="orvane-$(basename "$0" .sh)-$$-$edition"
# A tmux server of the script's own: tests that run at the same time never
# meet a server that another one's last session is taking down.
tmux() { command tmux -L "$session" "$@"; }
work=$(mktemp -d)
trap 'tmux kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

capture() { tmux capture-pane -p -t "$session"; }
source "$(dirname "$0")/tmux_new_session.sh"
wait_for() {  # text, seconds
    local deadline=$((SECONDS + ${2:-10}))
    until capture | grep -qF -- "$1"; do
        if ((SECONDS > deadline)); then
            echo "timed out waiting for: $1"; echo "---- screen:"; capture; exit 1
        fi
        sleep 0.1
    done
}
fail() { echo "FAIL: $*"; echo "---- screen:"; capture; exit 1; }
