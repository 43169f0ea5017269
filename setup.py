"""Builds the extension of the Python package weftmap with the project's CMake build.

Debian bookworm has no CMake build backend for pip (scikit-build is not
packaged), and the extension stands on the whole analysis core (Qt Core, the
NIfTI and igraph libraries, the batch tool's pipeline), which only the CMake
build knows how to make. So setuptools builds an empty Extension by running
CMake for the one target weftmap_python, then copies what it made (the module
and the project's shared libraries it links) into the package. Everything
comes from Debian's packages: no download, so pip works offline with
--no-build-isolation.

    CMAKE_BUILD_PARALLEL_LEVEL=4 python3 -m pip install --no-build-isolation .
"""

import glob
import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = os.path.dirname(os.path.abspath(__file__))


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.path.join(os.path.abspath(self.build_temp), "cmake")
        target = os.path.dirname(os.path.abspath(self.get_ext_fullpath(ext.name)))
        configure = ["cmake", "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                     f"-DPython_EXECUTABLE={sys.executable}", "-DWEFTMAP_BUILD_BENCHMARKS=OFF"]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", build, "--target", "weftmap_python", "-j", jobs], check=True)
        os.makedirs(target, exist_ok=True)
        made = os.path.join(build, "python", "weftmap")
        libraries = glob.glob(os.path.join(made, "lib*.so*"))
        for path in glob.glob(os.path.join(made, "_weftmap*.so")) + libraries:
            shutil.copy2(path, target)
        # An editable install copies only the module into the source tree;
        # the libraries it links must lie beside it there too.
        if getattr(self, "editable_mode", False) or self.inplace:
            for path in libraries:
                shutil.copy2(path, os.path.join(SOURCE, "python", "weftmap"))


setup(ext_modules=[CMakeExtension("weftmap._weftmap")], cmdclass={"build_ext": CMakeBuild})
