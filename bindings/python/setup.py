"""Builds the package's compiled libraries with CMake from the C++ sources.

The sources are the repository's (two folders up) when the package is built
from a checkout, or the copy a source distribution carries in cpp/: `python3
-m build --sdist` stages there what the CMake lists name (the two libraries'
sources and headers, and the CMake lists themselves, through
cmake/stage_package.cmake), so that the sdist builds anywhere. CMake builds
the core (zonaris.so) and the analysis library (zonaris_analysis.so) in the
build folder, and both are installed inside the package as zonaris/_lib/.
"""

import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.command.sdist import sdist
from setuptools.dist import Distribution

HERE = Path(__file__).resolve().parent
STAGED = HERE / "cpp"
REPOSITORY = HERE.parent.parent
LIBRARIES = {"zonaris.so": "src", "zonaris_analysis.so": "src/analysis"}
# Only what the two libraries need: a quick configure, no compiling.
LIBRARIES_ONLY = ["-DZONARIS_BUILD_TESTS=OFF", "-DZONARIS_BUILD_BENCH=OFF",
                  "-DZONARIS_BUILD_PROGRAMS=OFF", "-DZONARIS_MPI=OFF", "-DZONARIS_DEVELOPER=OFF"]


def source_tree():
    """The C++ sources: an sdist's staged copy, else the repository's."""
    if (STAGED / "CMakeLists.txt").exists():
        return STAGED
    if (REPOSITORY / "cmake" / "stage_package.cmake").exists():
        return REPOSITORY
    raise SystemExit(f"zonaris: no C++ sources in {STAGED} or {REPOSITORY}: install from the "
                     "repository (bindings/python) or from a source distribution made there")


def version():
    header = (source_tree() / "include" / "zonaris.h").read_text()
    return re.search(r'#define ZONARIS_VERSION_STRING "([0-9.]+)"', header).group(1)


def require_wheel():
    """pip builds a wheel, which setuptools cannot do without the wheel package
    (before setuptools 70.1): say so instead of "invalid command 'bdist_wheel'"."""
    if not {"bdist_wheel", "dist_info", "editable_wheel"} & set(sys.argv[1:]):
        return
    if importlib.util.find_spec("wheel") or importlib.util.find_spec("setuptools.command.bdist_wheel"):
        return
    raise SystemExit(f"zonaris: {sys.executable} has no 'wheel' package, which building needs: "
                     "install it into that Python, or use Debian's /usr/bin/python3 with "
                     "python3-wheel (apt-get install python3-wheel)")


def cmake(*arguments):
    try:
        subprocess.check_call(["cmake", *arguments])
    except FileNotFoundError:
        raise SystemExit("zonaris: building needs CMake 3.18 or later on PATH (Debian: cmake)")


def stage_sources(destination):
    """Copies into destination the C++ sources an sdist builds from."""
    if source_tree() == STAGED:
        shutil.copytree(STAGED, destination)
        return
    with tempfile.TemporaryDirectory() as scratch:
        cmake("-S", str(REPOSITORY), "-B", scratch, "--log-level=WARNING", *LIBRARIES_ONLY)
        cmake(f"-DMANIFEST={scratch}/package_sources.cmake", "-DLAYOUT=python",
              f"-DDESTINATION={destination}", "-P", str(REPOSITORY / "cmake" / "stage_package.cmake"))


def built_libraries(build_temp):
    build = Path(build_temp).resolve() / "zonaris-cmake"
    cmake("-S", str(source_tree()), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release", *LIBRARIES_ONLY)
    cmake("--build", str(build), "-j", str(os.cpu_count() or 2), "--target", "zonaris", "zonaris_analysis")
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


class SdistWithSources(sdist):
    """sdist that carries the C++ sources in cpp/."""

    def make_release_tree(self, base_dir, files):
        super().make_release_tree(base_dir, files)
        stage_sources(Path(base_dir) / "cpp")


class BinaryDistribution(Distribution):
    """The wheel holds compiled code: tag it for this platform."""

    def has_ext_modules(self):
        return True


require_wheel()
setup(version=version(), cmdclass={"build_py": BuildWithLibraries, "sdist": SdistWithSources},
      distclass=BinaryDistribution)
