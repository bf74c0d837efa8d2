// The time of a whole bandwidth search through the C interface, on every
// core: scan, golden-section refinement, every evaluation. Not a ratio: it
// states what a user waits for on this machine.
//   zonaris_bandwidth_search [n_ind n_loci [threads]]   default 1000 20000 0
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "support/scenes.hpp"
#include "zonaris_analysis.h"

// Runs one search per criterion over the same panel and prints a line for each. The first search
// that fails ends the program with exit status 1, so a criterion after it is not timed.
int main(int argc, char** argv) {
  // Both counts must be given together: a single argument is ignored and 1000 x 20000 is used.
  const int n_ind = argc > 2 ? std::atoi(argv[1]) : 1000;
  const int n_loci = argc > 2 ? std::atoi(argv[2]) : 20000;
  const int threads = argc > 3 ? std::atoi(argv[3]) : 0;
  const zonaris::test::Scene s = zonaris::test::snp_panel(n_ind, n_loci, 1);

  zna_samples samples;
  zna_samples_defaults(&samples);
  samples.kind = ZNA_CODOMINANT;
  samples.n_ind = s.n_ind;
  samples.n_col = s.n_col;
  samples.coords = s.coords.data();
  samples.data = s.genotypes.data();
  samples.n_alleles = s.n_alleles.data();
  zna_run_options run;
  zna_run_options_defaults(&run);
  run.threads = threads;

  for (int criterion : {ZNA_CRITERION_CV, ZNA_CRITERION_AICC}) {
    zna_bandwidth_options options;
    zna_bandwidth_options_defaults(&options);
    options.criterion = criterion;
    long long capacity = 0;
    // The capacity is asked for first because the caller owns the rows: the search writes its
    // evaluations into this buffer.
    zna_bandwidth_capacity(&options, s.n_ind, 0, &capacity);
    std::vector<zna_bandwidth_evaluation> rows(static_cast<std::size_t>(capacity));
    zna_bandwidth_choice choice;
    choice.size = sizeof choice;
    zna_error error;
    // The clock starts after the capacity query and the allocation, so the seconds cover the
    // search call alone.
    const auto start = std::chrono::steady_clock::now();
    const int status =
        zna_choose_bandwidth(&samples, &options, &run, &choice, rows.data(), capacity, &error);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != ZNA_OK) {
      std::fprintf(stderr, "zna_choose_bandwidth: %s\n", error.message);
      return 1;
    }
    // Each row with any unsupported count adds one, whatever the size of that count.
    long long skipped = 0;  // evaluations decided by support alone
    for (long long e = 0; e < choice.n_evaluated; ++e)
      skipped += rows[static_cast<std::size_t>(e)].unsupported > 0;
    // The mean divides by all evaluations, the unsupported ones included: 12 s over 40 evaluations
    // prints 0.30 s each, even if 10 of them were unsupported.
    std::printf("%s: %d individuals x %d SNPs, threads %d (%u cores): %.1f s, %lld evaluations "
                "(%lld unsupported), %.2f s each; range %.4g..%.4g, flag %d, bandwidth %.6g\n",
                criterion == ZNA_CRITERION_CV ? "cv" : "aicc", s.n_ind, n_loci, threads,
                std::thread::hardware_concurrency(), seconds, choice.n_evaluated, skipped,
                seconds / static_cast<double>(choice.n_evaluated), choice.lower, choice.upper,
                choice.flag, choice.value);
  }
  return 0;
}
