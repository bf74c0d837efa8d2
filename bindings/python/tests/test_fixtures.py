"""The Python host reproduces the shared fixtures bit for bit, and its Surface
view keeps the library's values where they hold."""

import numpy as np
import pytest

import fixture_files as ff
import zonaris


def bits(array):
    return np.ascontiguousarray(array, dtype=np.float64).view(np.uint64)


@pytest.mark.parametrize("driver", ff.DRIVERS)
def test_raw_surfaces_match_fixture_bits(driver):
    for case in ff.read(driver):
        n_x, n_y = int(case.ints["n_x"][0]), int(case.ints["n_y"][0])
        expected = ff.expected(case, n_x, n_y)
        if ff.refused(driver, case):
            with pytest.raises(ValueError, match="^data: a dominant score must be 0, 1 or missing"):
                ff.run(driver, case, raw=True)
            continue
        got = ff.run(driver, case, raw=True)
        assert len(got) == len(expected)
        for surface, name in zip(got, expected):
            assert surface.shape == (n_x, n_y)
            mismatch = np.argwhere(bits(surface) != bits(expected[name]))
            assert mismatch.size == 0, f"{driver}/{case.name}: {name} differs at cells {mismatch.tolist()}"


@pytest.mark.parametrize("driver", ff.DRIVERS)
def test_surface_view_keeps_values_and_marks_the_mask(driver):
    for case in ff.read(driver):
        n_x, n_y = int(case.ints["n_x"][0]), int(case.ints["n_y"][0])
        expected = ff.expected(case, n_x, n_y)
        _, mask = ff.arguments(driver, case)
        if ff.refused(driver, case):
            continue
        # Thresholds off: the fixtures' small samples need not be well supported.
        result = ff.run(driver, case, raw=False, min_support=ff.NO_THRESHOLDS)
        pairs = ([(result.present, "magnitude_1", "angle_1"), (result.absent, "magnitude_0", "angle_0")]
                 if isinstance(result, zonaris.DominantSurfaces)
                 else [(result, "magnitude", "angle")])
        admitted = mask == 1.0
        for surface, magnitude, angle in pairs:
            # No fixture cell fails a stage: an admitted cell holds a value
            # with the core's bits, is not finite, or has weights that all
            # underflowed (unsupported whatever the thresholds).
            status = surface.status
            finite = np.isfinite(expected[magnitude]) & np.isfinite(expected[angle])
            assert np.array_equal(status == zonaris.OUTSIDE_MASK, ~admitted)
            assert np.array_equal(status == 3, admitted & ~finite), f"{driver}/{case.name}"
            assert np.isin(status[admitted & finite], [0, 2]).all()
            value = status == 0
            assert value.any(), f"{driver}/{case.name}: no cell keeps a value"
            assert np.array_equal(bits(surface.magnitude)[value], bits(expected[magnitude])[value])
            assert np.array_equal(bits(surface.angle)[value], bits(expected[angle])[value])
            assert np.all(np.isnan(surface.magnitude[~value]))
            assert np.all(np.isnan(surface.angle[~value]))
