"""zonaris.from_genotype_matrix: a dosage matrix read in place gives the
bits of the same genotypes as the library's double codes, built here from
the dosages by zonaris-map's numbering of a bed (A2, then A1)."""

import os

import numpy as np
import pandas as pd
import pytest

import fixture_files as ff
import zonaris

EXAMPLES = os.path.join(ff.SOURCE_DIR, "examples")


def bits(values):
    return np.ascontiguousarray(values, dtype=np.float64).view(np.uint64)


def bundled():
    """The bundled bed as an (n_ind, n_loci) uint8 matrix of A2 copies, 3
    missing, and the individuals' coordinates."""
    fam = [line.split()[1] for line in open(os.path.join(EXAMPLES, "snp.fam"))]
    where = pd.read_csv(os.path.join(EXAMPLES, "coordinates.csv"), index_col="id")
    coords = where.loc[fam, ["x", "y"]].to_numpy()
    raw = np.fromfile(os.path.join(EXAMPLES, "snp.bed"), dtype=np.uint8)[3:]
    n = len(fam)
    per_locus = (n + 3) // 4
    loci = raw.size // per_locus
    two_bits = (raw.reshape(loci, per_locus)[:, :, None] >> np.array([0, 2, 4, 6])) & 3
    genotype = two_bits.reshape(loci, -1)[:, :n].T
    dosage = np.array([0, 3, 1, 2], dtype=np.uint8)[genotype]  # 00 A1A1, 01 -, 10 het, 11 A2A2
    return coords, dosage


def double_codes(dosage):
    """The double form: per locus the carried alleles numbered A2 then A1,
    codes running on; a heterozygote's first copy A2."""
    n, loci = dosage.shape
    codes = np.zeros((n, 2 * loci))
    counts, first = [], 1
    for l in range(loci):
        d = dosage[:, l]
        called = d <= 2
        a2 = bool(np.any(called & (d >= 1)))
        a1 = bool(np.any(called & (d <= 1)))
        a2_code, a1_code = first, first + a2
        codes[:, 2 * l] = np.where(~called, 0, np.where(d >= 1, a2_code, a1_code))
        codes[:, 2 * l + 1] = np.where(~called, 0, np.where(d == 2, a2_code, a1_code))
        counts.append(a2 + a1)
        first += a2 + a1
    return codes, counts


@pytest.fixture(scope="module")
def expected():
    coords, dosage = bundled()
    codes, counts = double_codes(dosage)
    return zonaris.wombling(zonaris.from_arrays(coords, codes, "codominant", n_alleles=counts),
                            bandwidth=10, cells=25)


@pytest.mark.parametrize("form", ["uint8", "int8", "row-major", "memmap"])
def test_a_dosage_matrix_gives_the_bits_of_the_double_codes(tmp_path, expected, form):
    coords, dosage = bundled()
    if form == "int8":
        dosage = np.where(dosage == 3, -1, dosage).astype(np.int8)
    matrix = np.asfortranarray(dosage) if form != "row-major" else np.ascontiguousarray(dosage)
    if form == "memmap":
        path = str(tmp_path / "dosage.u8")
        np.asfortranarray(dosage).T.tofile(path)  # locus after locus
        matrix = np.memmap(path, dtype=np.uint8, mode="r", shape=dosage.shape, order="F")
    samples = zonaris.from_genotype_matrix(coords, matrix)
    assert samples.data is matrix or np.shares_memory(samples.data, matrix)
    got = zonaris.wombling(samples, bandwidth=10, cells=25)
    assert np.array_equal(got.status, expected.status)
    assert np.array_equal(bits(got.magnitude), bits(expected.magnitude))
    assert np.array_equal(bits(got.angle), bits(expected.angle))


def test_one_allele_is_mapped_by_its_name():
    coords, dosage = bundled()
    a1 = ["C"] * dosage.shape[1]
    a2 = ["G"] * dosage.shape[1]
    samples = zonaris.from_genotype_matrix(coords, dosage, a1=a1, a2=a2)
    assert samples.loci[0].labels == ["G", "C"]
    s = zonaris.wombling(samples, bandwidth=10, cells=25, locus=1, allele="C")
    assert (s.status == 0).any()


@pytest.mark.parametrize("matrix, problem", [
    (np.zeros((198, 3)), "uint8"),
    (np.full((198, 3), 7, dtype=np.uint8), "dosage 7"),
    (np.zeros((5, 3), dtype=np.uint8), "expected shape"),
    (np.zeros((198, 3), dtype=np.uint8)[::-1], "strides"),
])
def test_a_matrix_it_cannot_read_in_place_is_refused_by_name(matrix, problem):
    coords, _ = bundled()
    with pytest.raises(ValueError, match=f"genotypes: .*{problem}"):
        zonaris.from_genotype_matrix(coords, matrix)


def test_a_bed_mapped_by_the_library_gives_the_bits_of_the_double_codes(expected):
    where = pd.read_csv(os.path.join(EXAMPLES, "coordinates.csv"))
    samples = zonaris.from_bed(os.path.join(EXAMPLES, "snp.bed"), where)
    assert samples.variables[0] == "snp01"
    got = zonaris.wombling(samples, bandwidth=10, cells=25)
    assert np.array_equal(got.status, expected.status)
    assert np.array_equal(bits(got.magnitude), bits(expected.magnitude))
    assert np.array_equal(bits(got.angle), bits(expected.angle))


def test_a_bed_it_cannot_read_is_refused_by_name(tmp_path):
    where = pd.read_csv(os.path.join(EXAMPLES, "coordinates.csv"))
    bed = os.path.join(EXAMPLES, "snp.bed")
    with pytest.raises(ValueError, match="coordinates: no row for individual"):
        zonaris.from_bed(bed, where.iloc[1:])
    short = tmp_path / "short"
    for suffix in (".bim", ".fam"):
        (tmp_path / ("short" + suffix)).write_bytes(open(bed[:-4] + suffix, "rb").read())
    (tmp_path / "short.bed").write_bytes(open(bed, "rb").read()[:1000])
    with pytest.raises(ValueError, match="1000 bytes, but 40 variants of 198 individuals"):
        zonaris.from_bed(str(short) + ".bed", where)
