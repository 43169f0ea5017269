#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, if missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qtbase5-dev libqt5charts5-dev libqt5svg5-dev
  libeigen3-dev libbenchmark-dev libssl-dev
  libnifti2-dev libisal-dev zlib1g-dev
  # Surface runs and atlases: GIFTI (gifticlib) and CIFTI-2 (CiftiLib).
  libgiftiio-dev libcifti-dev
  libopenblas-dev liblapacke-dev libigraph-dev
  # The figure layer: PDF and PNG through cairo, embedded rasters through libpng.
  libcairo2-dev libpng-dev fonts-dejavu-core
  slurm-wlm munge
  xvfb xauth
  # The NIfTI example dataset (docs/your-own-data.md) and the peer of bench/compare_nibabel.py.
  python3-numpy python3-nibabel
  # The peers of bench/compare_numpy.py (numpy with OpenBLAS, scipy, networkx);
  # networkx is also the reference of tessela/tests/tst_tessela_networkx.py.
  python3-scipy python3-networkx libopenblas0-pthread
  # The like-for-like peers of bench/speed_report.py: scikit-learn and
  # threadpoolctl (the estimators), python-igraph (Leiden), igzip (the
  # streamed route of bench/compare_nibabel.py).
  python3-sklearn python3-threadpoolctl python3-igraph isal
  # MNE's circle plot, the peer of bench/compare_mne_circle.py.
  python3-mne
  # The layering test (tests/layering) reads the build's targets with Python 3.
  python3
  # The Python package (python/, docs/python.md): its build, its tests and its benchmark.
  python3-dev pybind11-dev python3-pybind11 python3-pytest python3-sklearn python3-threadpoolctl
  python3-setuptools python3-wheel python3-pip python3-venv
  # weftmap.denoise takes a confounds table as a pandas DataFrame; its test reads one.
  python3-pandas
  # The study report in a real browser (tests/report), driven through chromedriver.
  chromium chromium-driver python3-selenium
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
