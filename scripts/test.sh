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

# The Python package as the README installs it, and imported from outside the
# repository; its tests run in the suites from the CMake build. Before the
# sanitizer suite, whose test summary closes the output.
echo "== the Python package, installed with pip =="
env_dir=$(mktemp -d)
trap 'rm -rf "$env_dir"' EXIT
/usr/bin/python3 -m venv --system-site-packages "$env_dir/env"
CMAKE_BUILD_PARALLEL_LEVEL=$jobs "$env_dir/env/bin/python" -m pip install --no-build-isolation --no-index --quiet .
(cd "$env_dir" && "$env_dir/env/bin/python" -c \
  "import weftmap, numpy as np; m = weftmap.ConnectivityMeasure().fit_transform([np.random.default_rng(0).standard_normal((50, 4)).astype(np.float32)]); assert m.shape == (1, 4, 4); print('import weftmap from', weftmap.__file__)")

echo "== sanitizer build =="
run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DWEFTMAP_SANITIZE=ON -DWEFTMAP_BUILD_BENCHMARKS=OFF

