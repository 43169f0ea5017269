#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 600)
# on a copy of its corpus from fuzz/corpus. New findings stay in build/fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}

bash scripts/install-deps.sh
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  sudo=""; [[ $(id -u) -ne 0 ]] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev
fi

targets=(fuzz_vmr fuzz_vtc fuzz_voi fuzz_prt fuzz_protocol fuzz_nifti fuzz_surface)
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWEFTMAP_BUILD_FUZZERS=ON -DWEFTMAP_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/fuzz -j"$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 QT_QPA_PLATFORM=offscreen
export LD_LIBRARY_PATH="$(clang -print-runtime-dir)${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
pids=()
for t in "${targets[@]}"; do
  corpus=build/fuzz/corpus/${t#fuzz_}
  mkdir -p "$corpus"
  cp -n fuzz/corpus/"${t#fuzz_}"/* "$corpus"/
  build/fuzz/bin/$t -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
    -artifact_prefix=build/fuzz/$t- "$corpus" >build/fuzz/$t.log 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then
    echo "${targets[$i]}: $(grep -Eo 'Done [0-9]+ runs' build/fuzz/${targets[$i]}.log | tail -1), no finding"
  else
    echo "${targets[$i]}: FAILED, see build/fuzz/${targets[$i]}.log"; status=1
  fi
done
exit $status
