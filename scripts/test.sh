#!/usr/bin/env bash
# Builds everything from scratch and runs every test: once in a normal build,
# once with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  rm -rf "$dir"
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

echo "== normal build =="
run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== sanitizer build =="
run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DWEFTMAP_SANITIZE=ON -DWEFTMAP_BUILD_BENCHMARKS=OFF
