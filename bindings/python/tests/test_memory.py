"""No leak over many calls: every array a building block returns is copied and
freed, and the copies belong to numpy alone."""

import ctypes
import gc
import tracemalloc

import numpy as np
import pytest

import zonaris

N_IND = 2000  # calc_X alone returns 48 kB: a leak shows within a few calls
CALLS = 300
COORDS = np.random.default_rng(7).uniform(0.0, 10.0, size=(N_IND, 2))
TRAITS = np.random.default_rng(8).normal(size=(N_IND, 2))


class MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks",
                 "uordblks", "fordblks", "keepcost")]


def _heap_probe():
    """Bytes in use on the C heap (glibc's mallinfo2), or None elsewhere."""
    try:
        mallinfo2 = ctypes.CDLL(None).mallinfo2
    except AttributeError:
        return None
    mallinfo2.restype = MallInfo2

    def in_use():
        info = mallinfo2()
        return info.uordblks + info.hblkhd
    return in_use


heap_in_use = _heap_probe()


def one_point():
    x = zonaris.calc_X(COORDS, 5.0, 5.0)
    w = zonaris.calc_W(COORDS, 5.0, 5.0, 2.0)
    p = zonaris.produit_diag_transp(x, w)
    s = zonaris.produit_restr(zonaris.inverse(zonaris.produit(p, x)), p)
    return zonaris.systemic_quantit(TRAITS, s), zonaris.calc_X_ps(COORDS)


def growth(work, calls):
    work()  # first call: lazy loading, caches
    gc.collect()
    tracemalloc.start()
    python_before = tracemalloc.get_traced_memory()[0]
    heap_before = heap_in_use()
    for _ in range(calls):
        work()
    gc.collect()
    python_after = tracemalloc.get_traced_memory()[0]
    tracemalloc.stop()
    return heap_in_use() - heap_before, python_after - python_before


@pytest.mark.skipif(heap_in_use is None, reason="needs glibc's mallinfo2")
def test_building_blocks_free_what_the_library_returns():
    heap, python = growth(one_point, CALLS)
    # One leaked calc_X per call would be CALLS * 48 kB = 14 MB.
    assert heap < 1_000_000, f"C heap grew by {heap} bytes over {CALLS} calls"
    assert python < 200_000, f"Python objects grew by {python} bytes over {CALLS} calls"


@pytest.mark.skipif(heap_in_use is None, reason="needs glibc's mallinfo2")
def test_grid_drivers_leave_the_heap_as_they_found_it():
    grid = np.linspace(0.0, 10.0, 6)
    heap, python = growth(
        lambda: zonaris.wombling_quantit(COORDS, TRAITS, grid, grid, 2.0), 30)
    assert heap < 1_000_000, f"C heap grew by {heap} bytes over 30 driver calls"
    assert python < 200_000


def test_results_own_their_memory_and_are_distinct():
    first, second = zonaris.calc_X(COORDS, 1.0, 2.0), zonaris.calc_X(COORDS, 1.0, 2.0)
    assert first.flags.owndata and second.flags.owndata
    assert not np.shares_memory(first, second)
    assert np.array_equal(first, second)
    first[0, 0] = 42.0  # writable, and only ours
    assert second[0, 0] == 1.0


def test_data_is_copied_at_most_once():
    # 40 MB of traits: a C-ordered array needs its one column-major copy, a
    # column-major float64 array none.
    rng = np.random.default_rng(9)
    coords = rng.uniform(0.0, 10.0, size=(250_000, 2))
    traits = rng.normal(size=(250_000, 20))
    size = traits.nbytes
    grid = [5.0]
    for data, allowed in ((traits, 1.2 * size), (np.asfortranarray(traits), 0.2 * size)):
        gc.collect()
        tracemalloc.start()
        zonaris.wombling_quantit(coords, data, grid, grid, 2.0, raw=False)
        peak = tracemalloc.get_traced_memory()[1]
        tracemalloc.stop()
        assert peak < allowed, f"peak {peak} bytes for {size} bytes of data"


def test_sizes_beyond_32_bit_offsets_are_refused_before_any_copy():
    # A zero-stride view: 2^31 elements that take no memory.
    coords = np.broadcast_to(np.array([1.0, 2.0]), (2**16, 2))
    data = np.broadcast_to(np.float64(1.0), (2**16, 2**15))
    with pytest.raises(ValueError, match=r"^data: .*32-bit offsets"):
        zonaris.wombling_quantit(coords, data, [0.0], [0.0], 1.0)


def test_initialisers_write_no_byte_past_the_declared_structs():
    """The package declares each option struct up to the fields it sets; the
    library's initialiser, given that size, fills that much and no more."""
    from zonaris import _analysis

    for cls in _analysis._SIZED:
        if not cls._initialiser:
            continue
        room = (ctypes.c_ubyte * 4096)(*([0xA5] * 4096))
        init = getattr(_analysis.analysis(), cls._initialiser)
        assert init(ctypes.cast(room, ctypes.POINTER(cls)), ctypes.sizeof(cls)) == 0
        assert ctypes.c_size_t.from_buffer(room).value == ctypes.sizeof(cls), cls.__name__
        assert all(b == 0xA5 for b in room[ctypes.sizeof(cls):]), cls.__name__
