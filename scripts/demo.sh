#!/usr/bin/env bash
# Builds the project, writes the demo dataset and opens the host with the demo's
# three anatomical volumes and the Weftmap plug-in. Extra arguments go to the host.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$(nproc)"

demo=build/demo
[[ -f $demo/sub-03/task.prt ]] || build/release/bin/corvana --make-demo "$demo"

host=(build/release/bin/corvana --run Weftmap "$@"
      "$demo/sub-01/anat.vmr" "$demo/sub-02/anat.vmr" "$demo/sub-03/anat.vmr")
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]]; then
  echo "No display found: running the host under Xvfb."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "${host[@]}"
fi
exec "${host[@]}"
