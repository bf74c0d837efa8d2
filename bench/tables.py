"""Markdown tables from the benchmark JSON: speed-up of the library over the
reference (ratio of the median times of one run), and peak heap per driver call."""
import json
import os
import sys


def si(seconds):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6), ("ns", 1e-9), ("ps", 1e-12)):
        if seconds >= scale:
            return f"{seconds / scale:.3g} {unit}"
    return f"{seconds:.3g} s"


SCALE = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def medians(path):
    """The median run of each benchmark (each run, without repetitions)."""
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    median = {r["run_name"]: r for r in runs if r.get("aggregate_name") == "median"}
    if not median:  # a run without repetitions
        median = {r["name"]: r for r in runs if r.get("run_type") == "iteration"}
    return median


def speed(path):
    median = medians(path)
    print("| benchmark | reference | library | speed-up | library per cell | library per ind x var |")
    print("|---|---|---|---|---|---|")
    for name, lib in median.items():
        if not name.endswith("/library"):
            continue
        ref = median.get(name[: -len("library")] + "reference")
        if ref is None:
            continue
        t_ref = ref["real_time"] * SCALE[ref["time_unit"]]
        t_lib = lib["real_time"] * SCALE[lib["time_unit"]]
        print(f"| {name[: -len('/library')]} | {si(t_ref)} | {si(t_lib)} | {t_ref / t_lib:.2f}x "
              f"| {si(lib.get('per_cell', 0.0))} | {si(lib.get('per_ind_var', 0.0))} |")


def machine(path):
    """Systemic drivers against the machine: the time their fewest additions
    per cell take at the measured add peak (the widest one measured), and how
    far the library is from it."""
    median = medians(path)
    peaks = {n.removesuffix("_median"): r["adds_per_second"] for n, r in median.items()
             if n.startswith("machine/add_peak")}
    widest = "machine/add_peak_avx512" if "machine/add_peak_avx512" in peaks else "machine/add_peak"
    peak = peaks.get(widest)
    if peak is None:
        return
    print()
    for name, rate in peaks.items():
        print(f"{name}: {rate / 1e9:.1f} G double additions per second on one core.")
    print(f"The tables below set the drivers against {widest}.")
    print()
    print("| driver | library per cell | fewest additions per cell | at the add peak | library / peak |")
    print("|---|---|---|---|---|")
    for name, lib in median.items():
        if not name.endswith("/library") or "min_adds" not in lib:
            continue
        at_peak = lib["min_adds"] / peak
        per_cell = lib["per_cell"]
        print(f"| {name[: -len('/library')]} | {si(per_cell)} | {lib['min_adds']:.3g} "
              f"| {si(at_peak)} | {per_cell / at_peak:.2f}x |")
    kernels = [(n, r) for n, r in median.items() if n.startswith("kernel_lists/")]
    if kernels:
        print()
        print("| list kernels alone, one block | time | additions per second | peak / kernel |")
        print("|---|---|---|---|")
        for name, r in kernels:
            t = r["real_time"] * SCALE[r["time_unit"]]
            print(f"| {name.removesuffix('_median')} | {si(t)} | {r['adds_per_second'] / 1e9:.1f} G "
                  f"| {peak / r['adds_per_second']:.2f}x |")


def kernel_paths(path):
    """The same benchmark on the AVX-512 and the AVX2 kernels, same run: the
    ratio of their times per addition (a list kernel's block is as wide as its
    path's, so its time alone compares different work)."""
    median = medians(path)
    rows = [(n[: -len("/avx512")], r) for n, r in median.items() if n.endswith("/avx512")]
    if not rows:
        return
    print()
    print("| benchmark | AVX2 kernels | AVX-512 kernels | AVX-512 / AVX2, time per addition |")
    print("|---|---|---|---|")
    for name, wide in rows:
        narrow = median.get(name + "/avx2")
        if narrow is None:
            continue
        t_narrow = narrow["real_time"] * SCALE[narrow["time_unit"]]
        t_wide = wide["real_time"] * SCALE[wide["time_unit"]]
        if "adds_per_second" in wide and "adds_per_second" in narrow:
            ratio = narrow["adds_per_second"] / wide["adds_per_second"]
        else:  # a driver: the same additions on both paths
            ratio = t_wide / t_narrow
        print(f"| {name} | {si(t_narrow)} | {si(t_wide)} | {ratio:.2f} |")


def permutation(path):
    """One permutation (a whole test divided by its m) against one driver call."""
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    median = {r["run_name"]: r for r in runs if r.get("aggregate_name") == "median"}
    if not median:
        median = {r["name"]: r for r in runs if r.get("run_type") == "iteration"}
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    print()
    print("| scene | one driver call | m | one permutation (two passes) | permutation / driver |")
    print("|---|---|---|---|---|")
    for name, test in median.items():
        if not name.endswith("/permutations"):
            continue
        driver = median.get(name[: -len("permutations")] + "driver")
        if driver is None:
            continue
        m = test.get("permutations", 1.0)
        t_driver = driver["real_time"] * scale[driver["time_unit"]]
        t_one = test["real_time"] * scale[test["time_unit"]] / m
        print(f"| {name[: -len('/permutations')]} | {si(t_driver)} | {int(m)} | {si(t_one)} "
              f"| {t_one / t_driver:.2f} |")


def maps(path):
    """zna_map on one thread against the exported driver it stands for."""
    median = medians(path)
    print()
    print("| driver / scene | one driver call | one zna_map call | zna_map / driver |")
    print("|---|---|---|---|")
    for name, lib in median.items():
        if not name.endswith("/zna_map"):
            continue
        driver = median.get(name[: -len("zna_map")] + "driver")
        if driver is None:
            continue
        t_driver = driver["real_time"] * SCALE[driver["time_unit"]]
        t_map = lib["real_time"] * SCALE[lib["time_unit"]]
        print(f"| {name[len('map_'): -len('/zna_map')]} | {si(t_driver)} | {si(t_map)} "
              f"| {t_map / t_driver:.2f} |")


def memory(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    print()
    print("| driver call | grid cells | peak heap (bytes) | one cell's working set (bytes) |")
    print("|---|---|---|---|")
    for r in runs:
        name = r["name"].split("/iterations")[0].rsplit("/", 1)[0]
        print(f"| {name} | {int(r['cells'])} | {int(r['peak_bytes'])} "
              f"| {int(r['cell_set_bytes'])} |")


def bandwidth(path):
    """One bandwidth score against one surface of n_ind cells (the surface's
    time scaled from its grid's cell count to n_ind)."""
    median = medians(path)
    print()
    print("| scene | surface of n cells | one score | score / surface |")
    print("|---|---|---|---|")
    for name, score in median.items():
        if not name.endswith("/score"):
            continue
        surface = median.get(name[: -len("score")] + "surface")
        if surface is None:
            continue
        t_surface = surface["real_time"] * SCALE[surface["time_unit"]]
        t_surface *= surface["n_ind"] / surface["cells"]
        t_score = score["real_time"] * SCALE[score["time_unit"]]
        print(f"| {name.split('/')[1]} | {si(t_surface)} | {si(t_score)} | {t_score / t_surface:.2f} |")


if __name__ == "__main__":
    speed(sys.argv[1])
    machine(sys.argv[1])
    kernel_paths(sys.argv[1])
    if len(sys.argv) > 2:
        memory(sys.argv[2])
    # A filter may leave a suite nothing to run, and no file.
    if len(sys.argv) > 3 and os.path.exists(sys.argv[3]):
        bandwidth(sys.argv[3])
    if len(sys.argv) > 4 and os.path.exists(sys.argv[4]):
        permutation(sys.argv[4])
    if len(sys.argv) > 5 and os.path.exists(sys.argv[5]):
        maps(sys.argv[5])
