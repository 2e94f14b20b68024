# Sourced by the scripts that run the program under a tmux server of their
# own (their `tmux` function names it): new_session, new-session with its
# arguments. On a loaded machine a new server has been seen to go away at
# its start ("server exited unexpectedly"): the session is then started
# again on a new server.
new_session() {
    local attempt
    for attempt in 1 2 3; do
        tmux new-session "$@" && return 0
        echo "tmux new-session failed, attempt $attempt"
        tmux kill-server 2>/dev/null || true
        sleep 0.5
    done
    return 1
}
