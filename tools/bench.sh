#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs both editions.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF -DORVANE_BENCH=ON >/dev/null
cmake --build build-bench --target orvane_bench orvane-soft_bench orvane_report_bench orvane-soft_report_bench
for edition in orvane orvane-soft; do
    echo "== $edition"
    build-bench/bench/${edition}_bench "$@"
    build-bench/bench/${edition}_report_bench "$@"
done
