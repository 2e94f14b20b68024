#!/usr/bin/env bash
# Profiles the diagonalisation of the three 100-atom molecules in both
# editions: a release build with symbols, linked without -pie, in
# build-profile; perf records the Jacobi benchmark (pinned to one processor,
# PROFILE_CPU, 0 unless told) and bench/jacobi-profile.py sorts the samples
# into the parts of the method.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-profile -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="-g -fno-pie" \
    -DCMAKE_EXE_LINKER_FLAGS=-no-pie -DORVANE_TESTS=OFF -DORVANE_BENCH=ON >/dev/null
cmake --build build-profile --target orvane_bench orvane-soft_bench >/dev/null
for edition in ${PROFILE_EDITIONS:-orvane orvane-soft}; do
    echo "== $edition"
    perf record --call-graph dwarf -e cpu-clock -F 2000 -q -o "build-profile/$edition.perf" \
        taskset -c "${PROFILE_CPU:-0}" "build-profile/bench/${edition}_bench" --benchmark_filter='BM_Jacobi/' --benchmark_min_time=1 >/dev/null 2>&1
    python3 bench/jacobi-profile.py "build-profile/$edition.perf" "build-profile/bench/${edition}_bench"
done
