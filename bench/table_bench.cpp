// zonaris-map's table reading: a text table in memory parsed and coded into
// the library's samples, as a run reads its --table (the file read itself
// aside). Absolute times: the reading this replaced is not kept; the
// whole-process figures before and after are in README.md.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "input/csv_table.hpp"
#include "input/samples.hpp"

namespace {

// n individuals with random coordinates and `loci` columns, each cell drawn
// from `cells` (a SNP's genotypes, or dominant scores), 1% missing.
// With `pairs`, every two columns are named as the alleles of one locus.
std::string table(int n, int loci, const std::vector<std::string>& cells, const char* missing,
                  bool pairs = false) {
  std::mt19937 random(14);
  std::uniform_real_distribution<double> place(0.0, 100.0);
  std::uniform_int_distribution<std::size_t> pick(0, cells.size() - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  std::string text = "x,y";
  for (int l = 0; l < loci; ++l) {
    text += pairs ? ",L" + std::to_string(l / 2 + 1) + (l % 2 == 0 ? "_a" : "_b")
                  : ",v" + std::to_string(l + 1);
  }
  text += "\n";
  for (int k = 0; k < n; ++k) {
    text += std::to_string(place(random)) + "," + std::to_string(place(random));
    for (int l = 0; l < loci; ++l)
      text += "," + (percent(random) == 0 ? missing : cells[pick(random)]);
    text += "\n";
  }
  return text;
}

void read(benchmark::State& state, const std::string& text, zmap::Kind kind, unsigned threads) {
  zmap::SampleOptions options;
  options.kind = kind;
  options.threads = threads;
  for (auto _ : state) {
    const zmap::Samples s = zmap::read_samples(zmap::parse_csv(text, "bench.csv", ','), options);
    benchmark::DoNotOptimize(s.data.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

// 500 individuals x 5,000 SNPs written A/G: a quarter of the tier's table.
void snp_joined(benchmark::State& state) {
  static const std::string text = table(500, 5000, {"A/A", "A/G", "G/A", "G/G"}, "NA");
  read(state, text, ZNA_CODOMINANT, static_cast<unsigned>(state.range(0)));
}
BENCHMARK(snp_joined)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// 500 individuals x 5,000 microsatellites of 10 alleles, two columns a locus.
void microsat_split(benchmark::State& state) {
  std::vector<std::string> alleles;
  for (int a = 0; a < 10; ++a) alleles.push_back(std::to_string(100 + 2 * a));
  static const std::string text = table(500, 10000, alleles, "", true);
  read(state, text, ZNA_CODOMINANT, static_cast<unsigned>(state.range(0)));
}
BENCHMARK(microsat_split)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// 2,000 individuals x 500 dominant loci: the dominant tier's table.
void dominant(benchmark::State& state) {
  static const std::string text = table(2000, 500, {"0", "1"}, "NA");
  read(state, text, ZNA_DOMINANT, 1);
}
BENCHMARK(dominant)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
