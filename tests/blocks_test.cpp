// Blocks of cells on every kernel path: each grid driver, forced onto the
// portable, SSE2, AVX2 and AVX-512 kernels (those this build and processor have) and
// onto blocks of 1, 3 and a full block's cells, gives the reference's bits.
// Scenes reach the kernels' edges: special codes and values (random samples
// and scenes), more individuals than one pass of a kernel takes (field
// samples), loci of more than 255 and 65,535 alleles, and more individuals
// than two-byte carrier indices can count.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/bits.hpp"
#include "support/drivers.hpp"
#include "support/kernel_paths.hpp"
#include "support/scenes.hpp"

namespace {

using zonaris::blocks::Path;
using zonaris::test::Driver;
using zonaris::test::Kind;
using zonaris::test::Scene;
using zonaris::test::Surfaces;

const double kSentinel = -12345.678;

const int kBlockLimits[] = {1, 3, 0};  // 0: the kernels' full block

// Every driver of the scene's kinds, library on every path (or only the
// named one) and block size against one reference run.
void expect_reference_bits(const Scene& s, const std::vector<Kind>& kinds, const std::string& what,
                           const char* only = nullptr) {
  for (const Driver& d : zonaris::test::drivers()) {
    bool wanted = false;
    for (Kind k : kinds) wanted = wanted || d.kind == k;
    // A single-variable codominant driver needs a locus to read.
    if (!wanted || (!d.systemic && d.kind == Kind::codominant && s.n_col < 2)) continue;
    const zonaris::test::Inputs in = s.inputs(d);
    Surfaces expected(s.cells(), d.outputs, kSentinel);
    d.reference(in, expected.outputs());
    for (const int limit : kBlockLimits) {
      const auto check = [&](const char* path) {
        Surfaces actual(s.cells(), d.outputs, kSentinel);
        d.library(in, actual.outputs());
        for (std::size_t o = 0; o < expected.all.size(); ++o) {
          EXPECT_TRUE(zonaris::test::same_bits(expected[o], actual[o]))
              << what << ", " << d.name << ", " << path << " path, block limit " << limit
              << ", surface " << o;
        }
      };
      Path path{};
      if (only == nullptr) {
        zonaris::test::on_every_kernel_path(limit, check);
      } else if (zonaris::blocks::path_named(only, path)) {
        zonaris::test::on_kernel_path(path, only, limit, check);
      }
    }
  }
}

const std::vector<Kind> kAllKinds{Kind::quantitative, Kind::dominant, Kind::codominant};

TEST(Blocks, EveryPathAndBlockSizeGivesTheReferenceBitsOnSpecialValues) {
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    expect_reference_bits(zonaris::test::random_sample(seed), kAllKinds,
                          "random sample " + std::to_string(seed));
    expect_reference_bits(zonaris::test::random_scene(seed), kAllKinds,
                          "random scene " + std::to_string(seed));
  }
}

TEST(Blocks, EveryPathAndBlockSizeGivesTheReferenceBitsOnFieldSamples) {
  expect_reference_bits(zonaris::test::microsatellites(4), {Kind::codominant}, "microsatellites");
  expect_reference_bits(zonaris::test::snps(3), {Kind::codominant}, "SNPs");
  expect_reference_bits(zonaris::test::quantitative(3), {Kind::quantitative}, "traits");
  expect_reference_bits(zonaris::test::dominant(3), {Kind::dominant}, "dominant loci");
}

// Each path on its own, so that one this build or processor cannot run is
// reported as skipped instead of passing unseen in the tables above.
class KernelPath : public testing::TestWithParam<const char*> {};

TEST_P(KernelPath, GivesTheReferenceBitsOnFieldSamples) {
  Path path{};
  ASSERT_TRUE(zonaris::blocks::path_named(GetParam(), path));
  if (!zonaris::blocks::available(path)) {
#if ZONARIS_BLOCKS_X86
    GTEST_SKIP() << "the " << GetParam()
                 << " kernels are built, but this processor does not report their instructions";
#else
    GTEST_SKIP() << "this build has the portable kernels alone";
#endif
  }
  expect_reference_bits(zonaris::test::snps(3), {Kind::codominant}, "SNPs", GetParam());
  expect_reference_bits(zonaris::test::dominant(3), {Kind::dominant}, "dominant loci", GetParam());
  expect_reference_bits(zonaris::test::quantitative(3), {Kind::quantitative}, "traits", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Blocks, KernelPath, testing::Values("portable", "sse2", "avx2", "avx512"),
                         [](const testing::TestParamInfo<const char*>& param) {
                           return std::string(param.param);
                         });

// Calls run the path ZONARIS_KERNELS names where the processor runs it, and
// the widest it runs otherwise (a misspelt or unrunnable name included).
TEST(Blocks, DefaultPathIsTheNamedOneOrTheWidest) {
  Path named{};
  const char* variable = std::getenv("ZONARIS_KERNELS");
  if (variable != nullptr && zonaris::blocks::path_named(variable, named) &&
      zonaris::blocks::available(named)) {
    EXPECT_EQ(zonaris::blocks::kernels().path, named) << "ZONARIS_KERNELS=" << variable;
    return;
  }
  for (const Path widest : {Path::avx512, Path::avx2, Path::sse2, Path::portable}) {
    if (zonaris::blocks::available(widest)) {
      EXPECT_EQ(zonaris::blocks::kernels().path, widest);
      return;
    }
  }
}

TEST(Blocks, PathNamesAreExact) {
  Path path = Path::portable;
  for (const char* wrong : {"", "AVX2", "avx", "avx5120", "sse2 "}) {
    EXPECT_FALSE(zonaris::blocks::path_named(wrong, path)) << '"' << wrong << '"';
  }
  EXPECT_EQ(path, Path::portable);
  ASSERT_TRUE(zonaris::blocks::path_named("avx512", path));
  EXPECT_EQ(path, Path::avx512);
}

// Slot indices wider than a byte: the microsatellite sample with its first
// locus given 300 alleles and its second 70,000, some individuals carrying
// the high ones, and every later locus's codes moved up accordingly.
TEST(Blocks, WideSlotIndicesGiveTheReferenceBits) {
  Scene s = zonaris::test::microsatellites(3);
  const std::size_t n = static_cast<std::size_t>(s.n_ind);
  const int widened[] = {300, 70000};
  int shift = 0;  // how far this locus's codes move up
  int first = 1;  // the locus's first code, after the move
  for (std::size_t l = 0; l < s.n_alleles.size(); ++l) {
    for (std::size_t e = 2 * n * l; e < 2 * n * (l + 1); ++e) {
      if (s.genotypes[e] != 0.0) s.genotypes[e] += shift;
    }
    if (l < 2) {
      shift += widened[l] - s.n_alleles[l];
      s.n_alleles[l] = widened[l];
      // Every fifth individual carries one of the locus's last alleles.
      for (std::size_t k = 0; k < n; k += 5) {
        s.genotypes[2 * n * l + k] = first + widened[l] - 1 - static_cast<int>(k % 7);
      }
    }
    first += s.n_alleles[l];
  }
  s.n_alleles_total += shift;
  expect_reference_bits(s, {Kind::codominant}, "wide slot indices");
}

// The scene's individuals `times` over, each copy at the same places with
// the same observations: past 65,536 individuals the carrier lists take
// four-byte indices.
Scene repeated(const Scene& s, int times) {
  Scene r = s;
  const std::size_t n = static_cast<std::size_t>(s.n_ind);
  const std::size_t copies = static_cast<std::size_t>(times);
  r.n_ind = s.n_ind * times;
  const auto repeat_columns = [&](const std::vector<double>& from, std::size_t columns) {
    std::vector<double> to;
    for (std::size_t c = 0; c < columns; ++c) {
      for (std::size_t t = 0; t < copies; ++t) {
        to.insert(to.end(), from.begin() + static_cast<long>(c * n),
                  from.begin() + static_cast<long>((c + 1) * n));
      }
    }
    return to;
  };
  r.coords = repeat_columns(s.coords, 2);
  r.dist = repeat_columns(s.dist, s.cells());
  r.traits = repeat_columns(s.traits, s.traits.size() / std::max<std::size_t>(n, 1));
  r.scores = repeat_columns(s.scores, s.scores.size() / std::max<std::size_t>(n, 1));
  r.genotypes = repeat_columns(s.genotypes, s.genotypes.size() / std::max<std::size_t>(n, 1));
  return r;
}

// The first `count` variables of a field sample (loci of a codominant one).
Scene first_variables(Scene s, int count) {
  const std::size_t n = static_cast<std::size_t>(s.n_ind);
  const std::size_t kept = static_cast<std::size_t>(count);
  s.n_var = count;
  if (s.kind == Kind::codominant) {
    s.n_col = 2 * count;
    s.n_alleles.resize(kept);
    s.genotypes.resize(2 * kept * n);
  } else {
    s.traits.resize(std::min(s.traits.size(), kept * n));
    s.scores.resize(std::min(s.scores.size(), kept * n));
  }
  return s;
}

TEST(Blocks, FourByteCarrierIndicesGiveTheReferenceBits) {
  expect_reference_bits(repeated(first_variables(zonaris::test::microsatellites(2), 3), 330),
                        {Kind::codominant}, "66,000 individuals, microsatellites");
  expect_reference_bits(repeated(first_variables(zonaris::test::dominant(2), 3), 33),
                        {Kind::dominant}, "66,000 individuals, dominant loci");
}

}  // namespace
