"""Markdown tables from the benchmark JSON: speed-up of the library over the
reference (ratio of the median times of one run), and peak heap per driver call."""
import json
import sys


def si(seconds):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6), ("ns", 1e-9), ("ps", 1e-12)):
        if seconds >= scale:
            return f"{seconds / scale:.3g} {unit}"
    return f"{seconds:.3g} s"


def speed(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    median = {r["run_name"]: r for r in runs if r.get("aggregate_name") == "median"}
    if not median:  # a run without repetitions
        median = {r["name"]: r for r in runs if r.get("run_type") == "iteration"}
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    print("| benchmark | reference | library | speed-up | library per cell | library per ind x var |")
    print("|---|---|---|---|---|---|")
    for name, lib in median.items():
        if not name.endswith("/library"):
            continue
        ref = median.get(name[: -len("library")] + "reference")
        if ref is None:
            continue
        t_ref = ref["real_time"] * scale[ref["time_unit"]]
        t_lib = lib["real_time"] * scale[lib["time_unit"]]
        print(f"| {name[: -len('/library')]} | {si(t_ref)} | {si(t_lib)} | {t_ref / t_lib:.2f}x "
              f"| {si(lib.get('per_cell', 0.0))} | {si(lib.get('per_ind_var', 0.0))} |")


def machine(path):
    """Systemic drivers against the machine: the time their fewest additions
    per cell take at the measured add peak, and how far the library is from it."""
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    median = {r["run_name"]: r for r in runs if r.get("aggregate_name") == "median"}
    if not median:
        median = {r["name"]: r for r in runs if r.get("run_type") == "iteration"}
    peak = next((r["adds_per_second"] for n, r in median.items() if n.startswith("machine/add_peak")), None)
    if peak is None:
        return
    print()
    print(f"Add peak of one core: {peak / 1e9:.1f} G double additions per second.")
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


if __name__ == "__main__":
    speed(sys.argv[1])
    machine(sys.argv[1])
    if len(sys.argv) > 2:
        memory(sys.argv[2])
