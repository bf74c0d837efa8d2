// Bandwidth choice: the cross-validation and AICc scores of a bandwidth,
// pooled over every variable of an analysis, and the searches that minimise
// them over a fixed bandwidth or over the neighbour count of the adaptive
// kernel.
#ifndef ZONARIS_SRC_ANALYSIS_BANDWIDTH_BANDWIDTH_HPP
#define ZONARIS_SRC_ANALYSIS_BANDWIDTH_BANDWIDTH_HPP

#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/description.hpp"
#include "analysis/support/support.hpp"
#include "arrays.hpp"
#include "blocks/compact.hpp"

namespace zonaris::analysis::bandwidth {

// Element i of a vector, i in the signed index arithmetic of the interface.
template <class T>
const T& at(const std::vector<T>& v, Index i) noexcept {
  return v.data()[i];
}
template <class T>
T& at(std::vector<T>& v, Index i) noexcept {
  return v.data()[i];
}

// The variables a score pools, each with its target and predictor values:
// - quantitative: every trait (or the one chosen); -1.0 is missing;
// - dominant: the band-present indicator of every locus; a score other than
//   0.0 or 1.0 is missing;
// - codominant: the count (0, 1, 2) of every allele of every locus (or of the
//   one chosen); a genotype with a missing allele (0.0) is a missing target.
// As a predictor a missing observation counts as the surfaces count it: it
// adds nothing to the local sums, which is the fit a value of 0.0 would give
// (a codominant genotype with one allele missing still counts its other one).
// How the fits reach the data: by blocks of sites over a compact copy made
// once (the grid drivers' kernels), or two sites at a time over the caller's
// doubles. Both give the same bits; the second is the fallback when the copy
// cannot be made, and the reference the first is tested against.
enum class Fitting { blocks, pairs };

class Variables {
 public:
  explicit Variables(const Description& analysis, Fitting fitting = Fitting::blocks);

  Index count() const noexcept { return static_cast<Index>(code_.size()); }
  // Variables are fitted in blocks, whose bounds depend on the data alone.
  Index blocks() const noexcept { return static_cast<Index>(block_start_.size()) - 1; }
  Index block_begin(Index b) const noexcept { return at(block_start_, b); }
  Index block_end(Index b) const noexcept { return at(block_start_, b + 1); }

  // Doubles of scratch that fit() needs for any block.
  Index fit_width() const noexcept { return fit_width_; }

  // The fitted values of the variables of block b under two local fits, whose
  // operator rows stand side by side in `pairs` (row 0's weight of individual
  // k at 2k, row 1's at 2k + 1). Variable v's pair is at out + 2 slot(v).
  // False when scratch memory could not be allocated.
  bool fit(Index b, const double* pairs, double* out) const noexcept;
  Index slot(Index v) const noexcept { return at(slot_, v); }

  // Block fits, when the compact copy was made: runs of variables whose
  // fitted values the current kernels give for a block of `lanes` sites at
  // once, each lane one site's operator row (see blocks.hpp: the lanes of a
  // block are independent sums, so a cell's x and y stand for two sites).
  bool blocked() const noexcept { return blocked_; }
  // Whether the block kernels need finite operator rows (traits: a missing
  // value is a 0.0 there, which only a finite weight leaves out exactly).
  bool needs_finite_rows() const noexcept { return o_.kind == Kind::quantitative; }
  Index runs() const noexcept { return static_cast<Index>(run_start_.size()) - 1; }
  Index run_begin(Index r) const noexcept { return at(run_start_, r); }
  Index run_end(Index r) const noexcept { return at(run_start_, r + 1); }
  // Output rows (of `lanes` doubles) and cursors that fit_run needs for any run.
  Index run_rows() const noexcept { return run_rows_; }
  // The fitted values of the variables of run r under the block operator t
  // (n_ind rows of 2 * kernels.cells doubles, site j's weight of individual k
  // at t[2 * kernels.cells * k + j]); variable v's under lane j at
  // out[2 * kernels.cells * row(v) + j].
  void fit_run(Index r, const blocks::Kernels& kernels, const double* t, double* out,
               std::uint32_t* cursors) const noexcept;
  Index row(Index v) const noexcept { return at(row_, v); }

  // Variable v of individual i as a target; false when it is missing.
  bool target(Index v, Index i, double& y) const noexcept;
  // Variable v of individual i as the fits count it.
  double predictor(Index v, Index i) const noexcept;

  // Observed targets of variable v, and whether they take more than one value.
  Index observed(Index v) const noexcept { return at(observed_, v); }
  bool varies(Index v) const noexcept { return at(varies_, v) != 0; }

 private:
  Description o_;
  Index n_;
  std::vector<int> locus_;          // per variable: its trait or locus
  std::vector<double> code_;        // per variable: the allele code (codominant)
  std::vector<Index> slot_;         // per variable: its pair in its block's fit
  std::vector<Index> block_start_;  // variable bounds of the blocks
  std::vector<int> block_locus_;    // first trait or locus of each block
  std::vector<Index> block_code_;   // first allele code of each block's first locus
  std::vector<int> block_loci_;     // traits or loci the block's fit covers
  Index fit_width_ = 0;
  // The compact copy and the runs of the block fits.
  bool blocked_ = false;
  blocks::CompactTraits traits_;
  blocks::CompactLists lists_;
  std::vector<Index> row_;        // per variable: its output row in its run
  std::vector<Index> run_start_;  // variable bounds of the runs
  std::vector<int> run_first_;    // first trait or locus of each run
  std::vector<int> run_count_;    // traits or loci each run covers
  Index run_rows_ = 0;
  void make_runs();
  bool fit_compact(int first, int loci, Index code, const double* pairs,
                   double* out) const noexcept;
  std::vector<Index> observed_;
  std::vector<char> varies_;
};

// Individuals pooled at identical coordinates: the support module's index,
// with each site's members and position.
struct Sites {
  Sites(const double* coords, int n_ind);
  Index count() const noexcept { return static_cast<Index>(x.size()); }
  Index size(Index s) const noexcept { return at(start, s + 1) - at(start, s); }

  std::vector<int> of;        // per individual
  std::vector<Index> start;   // members of site s: member[start[s] .. start[s+1])
  std::vector<Index> member;  // ascending within a site
  std::vector<double> x, y;   // the site's coordinates
};

enum class Criterion { cv, aicc };
enum class LeaveOut { site, individual };

// The Gaussian kernel of a score: a fixed bandwidth, or the distance to the
// k-th nearest distinct site (adaptive).
struct Kernel {
  double bandwidth = 0.0;  // > 0 for a fixed kernel
  int neighbours = 0;      // > 0 for the adaptive kernel
};

struct Problem {
  const double* coords = nullptr;
  int n_ind = 0;
  const Sites* sites = nullptr;
  const Variables* variables = nullptr;
  Criterion criterion = Criterion::cv;
  LeaveOut leave_out = LeaveOut::site;
  support::Thresholds thresholds;
};

// What one evaluation gives. The score is +inf when `unsupported` > 0.
struct Evaluation {
  double at = 0.0;  // the bandwidth, or the neighbour count
  double score = 0.0;
  Index unsupported = 0;  // fits the support rules refuse
  double trace = 0.0;     // tr(L) of the local intercept smoother
  Index refits = 0;       // leave-out fits refitted instead of the identity
};

// A search or an evaluation runs to the end or is cancelled by its progress
// report. Memory and thread failures are thrown (std::bad_alloc, Refusal).
enum class Outcome { done, cancelled };

// Progress on the calling thread: `report(fraction)` of the current
// evaluation is done; returns false to cancel.
using Report = std::function<bool(double fraction)>;

struct Run {
  int threads = 1;  // 0: all cores
  Report report;    // may be empty
};

// The score of one kernel.
Outcome evaluate(const Problem& p, const Kernel& kernel, const Run& run, Evaluation& out);

// The adaptive kernel's bandwidth at a point: the distance to its k-th
// nearest distinct site (a site on the point counts, at distance 0); +inf
// when there are fewer than k sites.
double neighbour_distance(const Sites& sites, int k, double x0, double y0,
                          std::vector<double>& scratch);

// The search range of a fixed bandwidth: half the smallest distance between
// two distinct sites, and the diagonal of the samples' extent. Needs two
// distinct sites.
void bandwidth_range(const Sites& sites, double& lower, double& upper);

enum class Flag { optimum, at_lower_end, at_upper_end, none_supported };

struct Choice {
  double value = 0.0;  // meaningful only when flag == optimum
  Flag flag = Flag::optimum;
  std::vector<Evaluation> evaluated;  // ascending in `at`, each point once
};

// The score of one point of the search; returns false to stop it (the
// outcome then says why).
using Score = std::function<Outcome(double at, Evaluation& out)>;

struct SearchPlan {
  double lower = 0.0;
  double upper = 0.0;
  int scan = 24;            // log-spaced points, both ends included
  double tolerance = 1e-3;  // the bracket's width relative to its best point
};

// A log-spaced scan, then golden-section refinement of the bracket around the
// best scanned point until it is narrower than the tolerance.
Outcome search_bandwidth(const SearchPlan& plan, const Score& score, Choice& out);

// Neighbour counts lower..upper: every one when `every`, else a log-spaced
// scan of `scan` counts and an integer golden-section refinement.
Outcome search_neighbours(int lower, int upper, int scan, bool every, const Score& score,
                          Choice& out);

// The points of the searches' first scans, ascending, each independent of
// the others (to be scored elsewhere and handed back).
std::vector<double> bandwidth_scan(const SearchPlan& plan);
std::vector<double> neighbour_scan(int lower, int upper, int scan, bool every);

// Evaluations a search can make at most (to size callers' arrays).
int max_bandwidth_evaluations(int scan) noexcept;

}  // namespace zonaris::analysis::bandwidth

#endif
