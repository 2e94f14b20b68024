#!/usr/bin/env bash
# Installs what building needs, builds both programs and starts orvane with the
# given arguments: tools/start.sh [--] [ARGUMENTS...]
# ORVANE_PROGRAM=orvane-soft starts the other edition.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-packages.sh" build
configure=(cmake -S "$root" -B "$root/build" -G Ninja)
# A first configuration without the tests, whose libraries may not be there;
# a build directory the test command made keeps its settings.
[ -f "$root/build/CMakeCache.txt" ] || configure+=(-DORVANE_TESTS=OFF)
# Quiet when all goes well, the whole output when it does not.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { "${configure[@]}" && cmake --build "$root/build" --target orvane orvane-soft; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "start: the build failed" >&2
    exit 1
fi
rm -f "$log"
trap - EXIT
[ "${1-}" = "--" ] && shift
exec "$root/build/${ORVANE_PROGRAM:-orvane}" "$@"
