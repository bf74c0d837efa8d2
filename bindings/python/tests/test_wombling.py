"""zonaris.wombling on tables: zonaris-map's results bit for bit, the four
badly supported fixtures marked unsupported, and the result's conversions."""

import json
import os
import re
import shutil
import subprocess

import numpy as np
import pandas as pd
import pytest

import fixture_files as ff
import zonaris

EXAMPLES = os.path.join(ff.SOURCE_DIR, "examples")
SUPPORT = os.path.join(ff.SOURCE_DIR, "tests", "fixtures", "support")
PROGRAM = os.environ.get("ZONARIS_MAP", "")


def bits(values):
    return np.ascontiguousarray(values, dtype=np.float64).view(np.uint64)


@pytest.mark.skipif(not os.path.exists(PROGRAM), reason="needs zonaris-map (ZONARIS_MAP)")
@pytest.mark.parametrize("table, kind, extra", [
    ("codominant.csv", "codominant", {}),
    ("codominant-split.csv", "codominant", {}),
    ("dominant.csv", "dominant", {}),
    ("quantitative.csv", "quantitative", {"mask": "none", "cells": 40}),
    ("quantitative.csv", "quantitative", {"centre": True}),
    ("quantitative.csv", "quantitative", {"standardise": True}),
])
def test_bundled_samples_give_the_programs_bits(tmp_path, table, kind, extra):
    path = os.path.join(EXAMPLES, table)
    args = [PROGRAM, path, "--kind", kind, "--ignore", "id", "--bandwidth", "10", "--picture",
            "none", "--quiet", "--out", str(tmp_path)]
    for key, value in extra.items():
        args += [f"--{key}"] if value is True else [f"--{key}", str(value)]
    subprocess.run(args, check=True)
    expected = pd.read_csv(tmp_path / "systemic.csv", float_precision="round_trip")
    frame = pd.read_csv(path, index_col="id", float_precision="round_trip")
    got = zonaris.wombling(frame, kind=kind, bandwidth=10, **extra).to_dataframe()
    assert list(got.columns) == list(expected.columns)
    for column in ("i", "j", "status"):
        assert np.array_equal(got[column].to_numpy(), expected[column].to_numpy()), column
    for column in ("x", "y", "magnitude", "angle", "noise_scaled"):
        assert np.array_equal(bits(got[column]), bits(expected[column].to_numpy(float))), column


@pytest.mark.skipif(not os.path.exists(PROGRAM), reason="needs zonaris-map (ZONARIS_MAP)")
@pytest.mark.parametrize("criterion, leave_out", [("cv", "site"), ("cv", "individual"),
                                                  ("aicc", "site")])
def test_the_program_makes_the_packages_bandwidth_choice(tmp_path, criterion, leave_out):
    path = os.path.join(EXAMPLES, "codominant.csv")
    args = [PROGRAM, path, "--kind", "codominant", "--ignore", "id", "--bandwidth", criterion,
            "--cells", "10", "--picture", "none", "--raster", "none", "--vectors", "none",
            "--quiet", "--out", str(tmp_path)]
    if criterion == "cv":
        args += ["--cv-by", leave_out]
    subprocess.run(args, check=True)
    curve = pd.read_csv(tmp_path / "bandwidth.csv", float_precision="round_trip")
    with open(tmp_path / "run.json") as manifest:
        chosen = json.load(manifest)["bandwidth"]["value"]
    frame = pd.read_csv(path, index_col="id", float_precision="round_trip")
    choice = zonaris.choose_bandwidth(frame, kind="codominant", criterion=criterion,
                                      leave_out=leave_out)
    assert bits(choice.value) == bits(chosen)
    assert np.array_equal(bits(choice.evaluations["at"]), bits(curve["bandwidth"].to_numpy(float)))
    assert np.array_equal(bits(choice.evaluations["score"]), bits(curve["score"].to_numpy(float)))


def test_the_issue_example_runs():
    df = pd.read_csv(os.path.join(EXAMPLES, "codominant.csv"), index_col="id")
    s = zonaris.wombling(df, kind="codominant", bandwidth=10)
    assert s.magnitude.shape == (s.grid_x.size, s.grid_y.size)
    assert set(np.unique(s.status)) <= {0, 1}


@pytest.mark.parametrize("table, kind, bandwidth, mask", [
    ("site_pooled.csv", "codominant", 10.0, "hull"),
    ("collinear.csv", "quantitative", 10.0, "near:5"),
    ("two_individuals.csv", "quantitative", 10.0, "none"),
    ("spread.csv", "quantitative", 1e-300, "none"),
])
def test_badly_supported_cells_are_unsupported_and_said_so(table, kind, bandwidth, mask):
    frame = pd.read_csv(os.path.join(SUPPORT, table))
    s = zonaris.wombling(frame, kind=kind, bandwidth=bandwidth, mask=mask, cells=30)
    assert (s.status == 2).any()
    assert np.isnan(s.magnitude[s.status != 0]).all()
    assert "unsupported" in s.summary()


def test_a_wide_bandwidth_keeps_the_site_pooled_cells():
    frame = pd.read_csv(os.path.join(SUPPORT, "site_pooled.csv"))
    s = zonaris.wombling(frame, kind="codominant", bandwidth=60, cells=30)
    admitted = s.status != 1
    assert (s.status[admitted] == 0).mean() >= 0.95


def test_one_allele_with_support_and_its_conversions():
    df = pd.read_csv(os.path.join(EXAMPLES, "codominant.csv"), index_col="id")
    s = zonaris.wombling(df, kind="codominant", bandwidth=10, locus="L1", allele=108, support=True)
    assert list(s.layers) == ["locus-L1-allele-108"]
    frame = s.to_dataframe()
    assert list(frame.columns) == ["i", "j", "x", "y", "magnitude", "angle", "status", "n_eff",
                                   "sites_eff", "rcond", "noise_scaled"]
    xr = pytest.importorskip("xarray")
    dataset = s.to_xarray()
    assert isinstance(dataset, xr.Dataset)
    assert "crs" not in dataset.attrs and "spatial_ref" not in dataset
    # North up, as GIS tools open a raster: rows from the north, x ascending.
    magnitude = dataset["locus-L1-allele-108_magnitude"]
    assert magnitude.dims == ("y", "x")
    assert np.all(np.diff(dataset["x"].values) > 0) and np.all(np.diff(dataset["y"].values) < 0)
    i, j = 3, 5
    assert np.array_equal(magnitude.sel(x=s.grid_x[i], y=s.grid_y[j]).values, s.magnitude[i, j],
                          equal_nan=True)
    assert np.array_equal(magnitude.values[::-1, :], s.magnitude.T, equal_nan=True)
    assert "locus-L1-allele-108_noise_scaled" in dataset
    assert all("units" in dataset[v].attrs for v in list(dataset.data_vars) + ["x", "y"])
    # .plot() draws north up: y grows upwards, and the northernmost row is drawn at the top.
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    mesh = magnitude.plot()
    ax = mesh.axes
    assert ax.get_ylim()[0] < ax.get_ylim()[1] and not ax.yaxis_inverted()
    assert ax.get_xlabel().startswith("x") and ax.get_ylabel().startswith("y")
    plt.close(ax.figure)


def test_xarray_carries_the_crs_as_a_cf_grid_mapping_that_gdal_reads(tmp_path):
    pytest.importorskip("xarray")
    pytest.importorskip("pyproj")
    pytest.importorskip("netCDF4")
    df = pd.read_csv(os.path.join(EXAMPLES, "codominant.csv"), index_col="id")
    # The sample's kilometres read as metres of UTM zone 33N: any projected CRS will do.
    s = zonaris.wombling(df, kind="codominant", bandwidth=10, crs="EPSG:32633")
    dataset = s.to_xarray()
    assert dataset.attrs["crs"] == "EPSG:32633"
    assert dataset["spatial_ref"].attrs["grid_mapping_name"] == "transverse_mercator"
    assert dataset["systemic_magnitude"].attrs["grid_mapping"] == "spatial_ref"
    assert dataset["systemic_magnitude"].attrs["units"] == "m-1"
    path = tmp_path / "systemic.nc"
    dataset.to_netcdf(path)
    gdalinfo = shutil.which("gdalinfo")
    if gdalinfo is None:
        pytest.skip("gdalinfo not installed (Debian: gdal-bin)")
    info = subprocess.run([gdalinfo, f"NETCDF:{path}:systemic_magnitude"], check=True,
                          capture_output=True, text=True).stdout
    assert "UTM zone 33N" in info
    assert f"Size is {s.grid_x.size}, {s.grid_y.size}" in info
    # North up: GDAL's origin is the north-west corner, its y step negative.
    step_x, step_y = map(float, re.search(r"Pixel Size = \(([^,]+),([^)]+)\)", info).groups())
    assert step_x > 0 > step_y
    origin = re.search(r"Upper Left\s+\(\s*([-\d.]+),\s*([-\d.]+)\)", info)
    assert float(origin.group(2)) > s.grid_y.max()


@pytest.mark.parametrize("change, argument, match", [
    (lambda t: t.assign(L1=t.L1.where(t.index != "ind003", "108")), "data", "has one allele"),
    (lambda t: t.assign(L2=t.L2.where(t.index != "ind004", "abc/116")), "data",
         "row 4, column .L2.: allele .abc. is text"),
    (lambda t: t, "locus", None),
])
def test_table_errors_name_their_argument(change, argument, match):
    df = pd.read_csv(os.path.join(EXAMPLES, "codominant.csv"), index_col="id")
    extra = {"locus": "L9", "allele": 1} if argument == "locus" else {}
    with pytest.raises(ValueError, match=rf"^{argument}: " + (f".*{match}" if match else "")):
        zonaris.wombling(change(df), kind="codominant", bandwidth=10, **extra)


def test_numeric_labels_are_one_allele_whatever_their_text():
    df = pd.read_csv(os.path.join(EXAMPLES, "codominant-split.csv"), index_col="id")
    texts = df.copy()  # "108.0" beside 108, "?" beside NA and -9
    texts["L1_a"] = df.L1_a.map(lambda v: "" if pd.isna(v) else f"{float(v)}")
    texts = texts.astype({"L2_b": object})
    texts.iloc[0, texts.columns.get_loc("L2_b")] = "?"
    texts.iloc[1, texts.columns.get_loc("L2_b")] = "-9"
    missing = df.astype({"L2_b": float})
    missing.iloc[[0, 1], missing.columns.get_loc("L2_b")] = np.nan
    a = zonaris.wombling(missing, kind="codominant", bandwidth=10)
    b = zonaris.wombling(texts, kind="codominant", bandwidth=10)
    assert np.array_equal(bits(a.magnitude), bits(b.magnitude))


def test_progress_is_reported_and_can_cancel():
    df = pd.read_csv(os.path.join(EXAMPLES, "codominant.csv"), index_col="id")
    reports = []
    zonaris.wombling(df, kind="codominant", bandwidth=10,
                     progress=lambda done, total: reports.append((done, total)))
    assert reports and reports[-1][0] == reports[-1][1]
    with pytest.raises(zonaris.Cancelled):
        zonaris.wombling(df, kind="codominant", bandwidth=10, progress=lambda done, total: False)


def test_a_bandwidth_far_beyond_the_samples_gives_the_global_fit():
    # Past some 1e154 the coordinates over the bandwidth square to subnormal
    # numbers; the support must not read that as a degenerate design.
    df = pd.read_csv(os.path.join(EXAMPLES, "quantitative.csv"), index_col="id")
    wide = zonaris.wombling(df, kind="quantitative", bandwidth=1e6, centre=True, cells=10)
    assert (wide.status == 0).sum() > 20
    for bandwidth in (1e155, 1e300, np.finfo(float).max):
        widest = zonaris.wombling(df, kind="quantitative", bandwidth=bandwidth, centre=True,
                                  cells=10)
        assert np.array_equal(widest.status, wide.status), bandwidth
        np.testing.assert_allclose(widest.magnitude, wide.magnitude, rtol=1e-8)
