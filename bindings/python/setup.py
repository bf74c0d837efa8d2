"""Builds the package's compiled libraries from this repository's sources.

`pip install ./bindings/python` configures the repository (two folders up)
with CMake in the build folder and builds the core (zonaris.so) and the
analysis library (zonaris_analysis.so), which are installed inside the
package as zonaris/_lib/. ZONARIS_PREBUILT=DIR takes both from the CMake
build folder DIR instead (DIR/src/zonaris.so, DIR/src/analysis/...), as
scripts/test does with the build it has just tested.
"""

import os
import re
import shutil
import subprocess
from pathlib import Path

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
LIBRARIES = {"zonaris.so": "src", "zonaris_analysis.so": "src/analysis"}


def version():
    header = (ROOT / "include" / "zonaris.h").read_text()
    return re.search(r'#define ZONARIS_VERSION_STRING "([0-9.]+)"', header).group(1)


def built_libraries(build_temp):
    prebuilt = os.environ.get("ZONARIS_PREBUILT")
    build = Path(prebuilt) if prebuilt else Path(build_temp).resolve() / "zonaris-cmake"
    if not prebuilt:
        subprocess.check_call(["cmake", "-S", str(ROOT), "-B", str(build),
                               "-DCMAKE_BUILD_TYPE=Release", "-DZONARIS_BUILD_TESTS=OFF",
                               "-DZONARIS_BUILD_BENCH=OFF", "-DZONARIS_BUILD_PROGRAMS=OFF",
                               "-DZONARIS_DEVELOPER=OFF"])
        subprocess.check_call(["cmake", "--build", str(build), "-j", str(os.cpu_count() or 2),
                               "--target", "zonaris", "zonaris_analysis"])
    found = {name: build / folder / name for name, folder in LIBRARIES.items()}
    for name, path in found.items():
        if not path.exists():
            raise SystemExit(f"zonaris: {path} was not built")
    return found


class BuildWithLibraries(build_py):
    """build_py that also puts the compiled libraries into zonaris/_lib/."""

    def run(self):
        super().run()
        target = Path(self.build_lib) / "zonaris" / "_lib"
        target.mkdir(parents=True, exist_ok=True)
        build_temp = self.get_finalized_command("build").build_temp
        for name, path in built_libraries(build_temp).items():
            shutil.copy2(path, target / name)


class BinaryDistribution(Distribution):
    """The wheel holds compiled code: tag it for this platform."""

    def has_ext_modules(self):
        return True


setup(version=version(), cmdclass={"build_py": BuildWithLibraries}, distclass=BinaryDistribution)
