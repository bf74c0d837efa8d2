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
        result = ff.run(driver, case, raw=False)
        pairs = ([(result.present, "magnitude_1", "angle_1"), (result.absent, "magnitude_0", "angle_0")]
                 if isinstance(result, zonaris.DominantSurfaces)
                 else [(result, "magnitude", "angle")])
        admitted = mask == 1.0
        for surface, magnitude, angle in pairs:
            # No fixture cell fails, so the status is the mask alone.
            assert np.array_equal(surface.status, np.where(admitted, 0, zonaris.OUTSIDE_MASK))
            assert np.array_equal(bits(surface.magnitude)[admitted], bits(expected[magnitude])[admitted])
            assert np.array_equal(bits(surface.angle)[admitted], bits(expected[angle])[admitted])
            assert np.all(np.isnan(surface.magnitude[~admitted]))
            assert np.all(np.isnan(surface.angle[~admitted]))


def test_result_codes_leave_the_values_and_enter_the_status():
    # The library fails a cell only when it cannot allocate, which a host test
    # cannot provoke; the status rule is checked on a hand-made raw surface.
    from zonaris.drivers import _Grid, _systemic
    grid = _Grid(np.zeros((1, 2)), [[1.0]], [0.0, 1.0], [0.0, 1.0], 1.0,
                 [[1.0, 1.0], [0.0, 1.0]], -1.0)
    magnitude = np.array([[0.5, -3.0], [7.0, -6.0]])
    angle = np.array([[0.25, 9.0], [9.0, 9.0]])
    surface = _systemic(grid, magnitude, angle, raw=False)
    assert surface.status.tolist() == [[0, -3], [zonaris.OUTSIDE_MASK, -6]]
    assert surface.magnitude[0, 0] == 0.5 and surface.angle[0, 0] == 0.25
    assert np.isnan(surface.magnitude[[0, 1, 1], [1, 0, 1]]).all()
    assert np.isnan(surface.angle[[0, 1, 1], [1, 0, 1]]).all()
