// The list kernels alone, against the add peak of machine_bench.cpp: one block
// of finite operators summed over the compact lists of the SNP and dominant
// scenes, without the cells' chains, summaries or encoding. `aligned` holds
// the operators and sums on a 64-byte boundary, as the drivers do;
// `offset16` on malloc's usual 16 bytes past one, which makes every other
// 32-byte load (AVX2) or every 64-byte one (AVX-512) straddle a cache line.
// Each runs on the AVX2 and the AVX-512 kernels, those the processor has.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "blocks/aligned.hpp"
#include "blocks/blocks.hpp"
#include "blocks/compact.hpp"
#include "grid_scenes.hpp"
#include "wide_paths.hpp"

namespace zonaris::bench {

namespace {

void lists(benchmark::State& state, const test::Scene& (*scene)(), bool offset, blocks::Path path) {
  const test::Scene& s = scene();
  const Index n = s.n_ind;
  blocks::CompactLists lists;
  const bool made =
      s.kind == test::Kind::dominant
          ? lists.make_bands(s.scores.data(), n, s.n_var)
          : lists.make_alleles(s.genotypes.data(), n, s.n_col / 2, s.n_alleles.data());
  blocks::force_path(path);
  const blocks::Kernels& kernels = blocks::kernels();
  blocks::use_default_path();
  const Index row = 2 * kernels.cells;
  const Index shift = offset ? 2 : 0;  // doubles past the boundary
  blocks::AlignedDoubles t;
  blocks::AlignedDoubles out;
  OwnedArray<std::uint32_t> cursors(allocate_array<std::uint32_t>(lists.rows_needed));
  if (!made || !t.allocate(n * row + shift) || !out.allocate(lists.rows_needed * row + shift) ||
      !cursors) {
    state.SkipWithError("out of memory");
    return;
  }
  std::mt19937_64 engine(7);
  std::uniform_real_distribution<double> weight(-1.0, 1.0);
  for (Index e = 0; e < n * row; ++e) t.get()[shift + e] = weight(engine);
  double carriers = 0;
  for (Index l = 0; l < lists.n_loci; ++l) {
    const blocks::LocusCodes& locus = lists.loci[static_cast<std::size_t>(l)];
    carriers += locus.starts[locus.columns * locus.n_slots];
  }
  for (auto _ : state) {
    for (Index l = 0; l < lists.n_loci; l = lists.run_end(l)) {
      kernels.alleles(t.get() + shift, n, lists.loci.get() + l, lists.run_end(l) - l,
                      out.get() + shift, cursors.get());
    }
    benchmark::ClobberMemory();
  }
  state.counters["adds_per_second"] = benchmark::Counter(
      carriers * static_cast<double>(row), benchmark::Counter::kIsIterationInvariantRate);
}

const int registered = [] {
  const struct {
    const char* label;
    const test::Scene& (*scene)();
  } scenes[] = {{"b_snp", scene_b}, {"d_dominant", scene_d}};
  for (const auto& s : scenes) {
    for (const bool offset : {false, true}) {
      for (const auto& named : wide_paths()) {
        const char* path_name = named.first;
        const blocks::Path path = named.second;
        const std::string name = std::string("kernel_lists/") + s.label +
                                 (offset ? "/offset16/" : "/aligned/") + path_name;
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
          lists(state, s.scene, offset, path);
        })->Unit(benchmark::kMillisecond);
      }
    }
  }
  return 0;
}();

}  // namespace

}  // namespace zonaris::bench
