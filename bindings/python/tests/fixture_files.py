"""Reader of the shared driver fixtures (format: tests/fixtures/fixture_format.hpp)
and the call of each driver on a fixture case through the Python host."""

import os

import numpy as np

import zonaris

SOURCE_DIR = os.environ.get(
    "ZONARIS_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..", ".."))
FIXTURE_DIR = os.environ.get("ZONARIS_FIXTURE_DIR",
                             os.path.join(SOURCE_DIR, "tests", "fixtures", "data"))

DRIVERS = [
    "wombling_quantit", "wombling_aflp", "wombling_codo", "wombling_aflp_rg", "wombling_codo_rg",
    "systemic_allelic_quantit", "systemic_allelic_codom", "systemic_allelic_dom",
    "systemic_allelic_codom_rg", "systemic_allelic_dom_rg",
]


class Case:
    def __init__(self, name):
        self.name, self.ints, self.doubles, self.outputs = name, {}, {}, {}


def read(driver):
    cases, current = [], None
    with open(os.path.join(FIXTURE_DIR, driver + ".txt")) as lines:
        for line in lines:
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            kind = words[0]
            if kind == "driver":
                assert words[1] == driver
            elif kind == "case":
                current = Case(words[1])
                cases.append(current)
            elif kind in ("int", "double", "out"):
                name, count, values = words[1], int(words[2]), words[3:]
                assert len(values) == count, f"{driver}: short array {name}"
                if kind == "int":
                    current.ints[name] = np.array(values, dtype=np.int64)
                else:
                    bits = np.array([int(v, 16) for v in values], dtype=np.uint64)
                    target = current.outputs if kind == "out" else current.doubles
                    target[name] = bits.view(np.float64)
    return cases


def arguments(driver, case):
    """Host arguments of the driver, reshaped from the fixture's flat arrays."""
    i, d = case.ints, case.doubles
    n_ind, n_x, n_y = int(i["n_ind"][0]), int(i["n_x"][0]), int(i["n_y"][0])
    columns = int((i["n_col"] if "n_col" in i else i["n_var"])[0])
    args = [d["coords"].reshape(n_ind, 2, order="F"), d["data"].reshape(n_ind, columns, order="F")]
    if driver.startswith("wombling_codo"):
        args.append(i["n_alleles"])
    if driver == "systemic_allelic_quantit":
        args.append(int(i["trait"][0]))
    if driver.startswith("systemic_allelic_codom"):
        args += [int(i["locus"][0]), int(i["allele"][0])]
    if driver.startswith("systemic_allelic_dom"):
        args.append(int(i["locus"][0]))
    if driver.endswith("_rg"):
        args.append(d["dist"].reshape(n_ind, n_x, n_y, order="F"))
    args += [d["grid_x"], d["grid_y"], float(d["bandwidth"][0])]
    return args, d["mask"].reshape(n_x, n_y, order="F")


def expected(case, n_x, n_y):
    return {name: v.reshape(n_x, n_y, order="F") for name, v in case.outputs.items()}


def refused(driver, case):
    """Whether the hosts refuse the case: dominant scores other than 0, 1 and
    -1 (missing), which the core counts as neither band state."""
    if "aflp" not in driver and "_dom" not in driver:
        return False
    return not np.isin(case.doubles["data"], [0.0, 1.0, -1.0]).all()


NO_THRESHOLDS = {"sites": 0.0, "rcond": 0.0}


def run(driver, case, raw, min_support=None):
    """The fixtures hold data in the core's form, where -1.0 is missing."""
    args, mask = arguments(driver, case)
    extra = {} if "cod" in driver else {"minus_one_as_missing": True}
    return getattr(zonaris, driver)(*args, mask=mask, raw=raw, min_support=min_support, **extra)
