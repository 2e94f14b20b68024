#!/usr/bin/env bash
# Installs the Debian packages of tools/packages.txt that are missing.
#   tools/install-packages.sh [--dry-run] build|test
# "build" takes what building and starting the programs needs, "test" that and
# what the tests need. --dry-run only prints what would be installed.
set -euo pipefail
here=$(dirname "$0")
dry_run=0
need=""
for arg in "$@"; do
    case $arg in
        --dry-run|-n) dry_run=1 ;;
        build|test) need=$arg ;;
        *) echo "usage: $0 [--dry-run] build|test" >&2; exit 2 ;;
    esac
done
[ -n "$need" ] || { echo "usage: $0 [--dry-run] build|test" >&2; exit 2; }

wanted=()
while read -r package purpose _; do
    case $package in ''|'#'*) continue ;; esac
    if [ "$purpose" = build ] || [ "$need" = test ]; then wanted+=("$package"); fi
done <"$here/packages.txt"

if ! command -v dpkg-query >/dev/null; then
    echo "install-packages: this is not a Debian system; install these packages or their equivalents by hand:" >&2
    echo "  ${wanted[*]}" >&2
    exit 1
fi
missing=()
for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0

if ((dry_run)); then
    echo "would install: ${missing[*]}"
    exit 0
fi
if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    echo "install-packages: these packages are missing: ${missing[*]}" >&2
    echo "install-packages: installing them needs root or sudo; install them as root, then run this command again." >&2
    exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
