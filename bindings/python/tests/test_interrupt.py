"""Ctrl-C in a long call: a real SIGINT sent to a child interpreter running a
permutation test of 2^31 permutations stops the call within a second, with
or without a progress callback, raises KeyboardInterrupt and leaves the
interpreter usable; the test's memory meanwhile does not grow with the
permutations."""

import os
import signal
import subprocess
import sys
import textwrap
import time

import pytest

import fixture_files as ff
import zonaris

EXAMPLE = os.path.join(ff.SOURCE_DIR, "examples", "codominant.csv")

# Prints "calling", runs a test far longer than the timeout below, prints when
# the interrupt arrived (CLOCK_MONOTONIC is shared by the processes) and its
# peak memory, then maps once more.
CHILD = textwrap.dedent("""
    import resource, sys, time
    import pandas as pd
    import zonaris
    df = pd.read_csv(sys.argv[1], index_col="id")
    progress = (lambda done, total: True) if sys.argv[2] == "callback" else None
    print("calling", flush=True)
    try:
        zonaris.permutation_test(df, kind="codominant", bandwidth=10, permutations=2**31,
                                 threads=2, progress=progress)
        print("finished", flush=True)
    except KeyboardInterrupt:
        print("interrupted", time.monotonic(),
              resource.getrusage(resource.RUSAGE_SELF).ru_maxrss, flush=True)
    m = zonaris.wombling(df, kind="codominant", bandwidth=10, cells=5)
    print("usable", m.magnitude.shape, flush=True)
""")


@pytest.mark.parametrize("callback", ["none", "callback"])
def test_ctrl_c_stops_a_long_call_within_a_second(callback):
    package = os.path.dirname(os.path.dirname(os.path.abspath(zonaris.__file__)))
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([package, os.environ.get("PYTHONPATH", "")]))
    child = subprocess.Popen([sys.executable, "-c", CHILD, EXAMPLE, callback], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline().strip() == "calling"
        time.sleep(1.0)  # well inside the library's call
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=30)
    finally:
        child.kill()
    lines = out.splitlines()
    assert lines and lines[0].startswith("interrupted"), (out, err)
    _, caught, peak_kib = lines[0].split()
    assert float(caught) - sent < 1.0
    assert int(peak_kib) < 1024 * 1024  # 2^31 maxima alone would be 16 GiB
    assert lines[1].startswith("usable"), (out, err)
    assert "Exception ignored" not in err, err
    assert child.returncode == 0, err
