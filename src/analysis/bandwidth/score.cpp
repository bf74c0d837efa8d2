// The score of one kernel: leave-out cross-validation or AICc, pooled over
// every variable.
//
// One local fit per site, centred on the site with the surfaces' Gaussian
// weights, gives the intercept operator row l_k of the site; applied to the
// variables it gives the fitted values yhat_v of every variable at once. The
// individuals of a site share one design row [1, 0, 0] and weight 1, so the
// site's block of the hat matrix is g 1 1^T with g = (X^T W X)^-1_00, and
// removing the whole block (leave-one-site-out) or one of its m rows
// (leave-one-individual-out) changes the fit by a rank-one update:
//     site:        yhat_(-s)v = (yhat_v - g T_v) / (1 - m g),  T_v = sum over the site of z_kv
//     individual:  yhat_(-i)v = (yhat_v - g z_iv) / (1 - g).
// This is exact, and costs nothing beyond the fit itself. Where the divisor
// falls below 1e-6 the update would cancel, and the leave-out fit is refitted
// from its own weights instead. (With m >= 2 individuals, m g <= 1 gives
// 1 - g >= 1/2, so individual leave-outs never need it.)
//
// The fits are applied to the variables as the grid drivers apply their slope
// operators: a block of sites, one per lane of a block operator, in one pass
// of the block kernels over a compact copy of the data made once per search.
// Each lane's sums are the core's per-variable sums, bit for bit.
//
// Work is split into chunks of consecutive sites, whose size depends only on
// the number of sites; every sum runs in a fixed order inside a chunk (a site's
// CV term over variables then individuals, a variable's AICc residuals over
// the chunk's sites), and chunks are combined in ascending order, so the score
// is the same bits for any number of threads, kernel path or block size.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#include "analysis/bandwidth/bandwidth.hpp"
#include "analysis/run/tiles.hpp"
#include "blocks/aligned.hpp"
#include "blocks/blocks.hpp"
#include "matrix/matrix.hpp"
#include "regression/regression.hpp"

namespace zonaris::analysis::bandwidth {

namespace {

constexpr double kIdentityLimit = 1e-6;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

enum class Use { identity_site, identity_individual, refit, fitted };

struct SiteFit {
  double leverage = 0.0;  // g
  double divisor = 1.0;   // of the rank-one update
  Use use = Use::fitted;
  bool supported = false;
};

struct Scratch {
  std::vector<double> left;         // the leave-out fit's weights
  std::vector<double> site_weight;  // scratch of the support measures
  std::vector<double> distances;    // for the adaptive kernel
};

class LocalFits {
 public:
  LocalFits(const Problem& p, const Kernel& kernel) : p_(p), n_(widen(p.n_ind)), kernel_(kernel) {}

  Scratch scratch() const {
    return {std::vector<double>(static_cast<std::size_t>(n_)),
            std::vector<double>(
                support::scratch_doubles(p_.n_ind, static_cast<int>(p_.sites->count()))),
            {}};
  }

  // The bandwidth of site s's fit. The adaptive kernel's fit in
  // cross-validation leaves its own site out of the k neighbours: the site is
  // the one site at distance 0, so that is the (k + 1)-th nearest. AICc fits
  // at a site as the surfaces would at a cell there.
  double bandwidth(Index s, Scratch& scratch) const {
    if (kernel_.neighbours <= 0) return kernel_.bandwidth;
    const int k = kernel_.neighbours + (p_.criterion == Criterion::cv ? 1 : 0);
    return neighbour_distance(*p_.sites, k, at(p_.sites->x, s), at(p_.sites->y, s),
                              scratch.distances);
  }

  // Support, leverage and use of site s's fit, and the operator row that
  // gives its fitted values, written at row[stride * k]. False when memory
  // ran out.
  bool fit(Index s, SiteFit& out, double* row, Index stride, Scratch& scratch) const {
    const Sites& sites = *p_.sites;
    const double h = bandwidth(s, scratch);
    out = SiteFit{};
    if (!(h > 0.0) || !std::isfinite(h)) return true;  // no kernel: unsupported
    const double xs = sites.x[static_cast<std::size_t>(s)];
    const double ys = sites.y[static_cast<std::size_t>(s)];
    const Owned w(regression::weights_gaussian(p_.coords, p_.n_ind, xs, ys, h));
    if (!w) return false;

    // The fit whose support counts: the leave-out fit for cross-validation
    // (site mates are symmetric, so leaving out the first stands for any),
    // the full fit for AICc.
    double* left = scratch.left.data();
    std::copy(w.get(), w.get() + n_, left);
    const Index m = sites.size(s);
    const Index* members = sites.member.data() + sites.start[static_cast<std::size_t>(s)];
    if (p_.criterion == Criterion::cv) {
      const Index removed = p_.leave_out == LeaveOut::site ? m : 1;
      for (Index r = 0; r < removed; ++r) left[members[r]] = 0.0;
    }
    const support::Measures measures =
        support::measure(left, p_.coords, sites.of.data(), p_.n_ind,
                         static_cast<int>(sites.count()), h, scratch.site_weight.data());
    out.supported = support::supported(measures, p_.thresholds);

    double inverse_row[3];
    if (!intercept_row(w.get(), xs, ys, inverse_row)) return false;
    out.leverage = inverse_row[0];
    if (p_.criterion == Criterion::cv) {
      const bool whole_site = p_.leave_out == LeaveOut::site || m == 1;
      const double removed = whole_site ? static_cast<double>(m) : 1.0;
      out.use = whole_site ? Use::identity_site : Use::identity_individual;
      out.divisor = 1.0 - removed * out.leverage;
      if (!(out.divisor >= kIdentityLimit)) out.use = Use::refit;
    }
    if (out.use == Use::refit) {
      if (!intercept_row(left, xs, ys, inverse_row)) return false;
      write_row(left, xs, ys, inverse_row, row, stride);
    } else {
      write_row(w.get(), xs, ys, inverse_row, row, stride);
    }
    return true;
  }

 private:
  // Row 0 of (X^T W X)^-1 for the design centred on (xs, ys): X^T W X summed
  // as the slope chain sums it, inverted by the core's Gauss-Jordan (the
  // identity when singular; such a fit is unsupported anyway).
  bool intercept_row(const double* w, double xs, double ys, double* out) const {
    double sum[9] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    for (Index k = 0; k < n_; ++k) {
      const double x[3] = {1.0, p_.coords[k] - xs, p_.coords[k + n_] - ys};
      const double pk[3] = {w[k] * x[0], w[k] * x[1], w[k] * x[2]};
      for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) sum[i + 3 * j] += pk[i] * x[j];
      }
    }
    const Owned inverse(matrix::inverse(sum, 3, 3));
    if (!inverse) return false;
    for (int j = 0; j < 3; ++j) out[j] = inverse.get()[3 * j];
    return true;
  }

  // l_k = row 0 of (X^T W X)^-1 X^T W, each term rounded and added from 0.0.
  void write_row(const double* w, double xs, double ys, const double* a, double* row,
                 Index stride) const {
    for (Index k = 0; k < n_; ++k) {
      const double pk[3] = {w[k] * 1.0, w[k] * (p_.coords[k] - xs),
                            w[k] * (p_.coords[k + n_] - ys)};
      double l = 0.0;
      for (int j = 0; j < 3; ++j) l += a[j] * pk[j];
      row[stride * k] = l;
    }
  }

  const Problem& p_;
  Index n_;
  Kernel kernel_;
};

// Consecutive sites per chunk: even (once fits went in pairs; the bounds
// stay, since AICc's partial sums follow them), at least 8, and few
// enough chunks that the AICc partial sums (chunks x variables) stay small.
Index chunk_size(Index n_sites) {
  const Index size = std::max<Index>(8, (n_sites + 127) / 128);
  return size + (size % 2);
}

// Runs task(t) for every t in [0, count) on the run's threads. Tasks write
// disjoint results, so which thread runs which changes nothing. A task returns
// false when memory ran out.
template <class Task>
Outcome run_tasks(Index count, const Run& run, const Task& task) {
  run::Settings settings;
  settings.threads = run.threads;
  settings.tile = 1;
  if (run.report) {
    settings.progress_user = const_cast<Report*>(&run.report);
    settings.progress = [](void* user, long long done, long long total) {
      const double f = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
      return (*static_cast<const Report*>(user))(f) ? 1 : 0;
    };
  }
  const bool finished = run::run_tiles(count, settings, [&](std::int64_t first, std::int64_t last) {
    for (Index t = first; t < last; ++t) {
      if (!task(t)) throw std::bad_alloc();
    }
  });
  return finished ? Outcome::done : Outcome::cancelled;
}

// Adds the contributions of one fit (site s under `fit`) of variables
// begin .. end - 1, whose fitted values fitted(v) gives.
template <class Fitted>
void score_site(const Problem& p, Index s, const SiteFit& fit, Index begin, Index end,
                const Fitted& fitted_value, double& cv, double* rss) {
  const Variables& vars = *p.variables;
  const Sites& sites = *p.sites;
  const Index* members = sites.member.data() + sites.start[static_cast<std::size_t>(s)];
  const Index m = sites.size(s);
  for (Index v = begin; v < end; ++v) {
    const double fitted = fitted_value(v);
    double y = 0.0;
    switch (fit.use) {
      case Use::fitted:
        for (Index r = 0; r < m; ++r) {
          if (!vars.target(v, members[r], y)) continue;
          const double d = y - fitted;
          rss[v] += d * d;
        }
        break;
      case Use::refit:
        for (Index r = 0; r < m; ++r) {
          if (!vars.target(v, members[r], y)) continue;
          const double d = y - fitted;
          cv += d * d;
        }
        break;
      case Use::identity_site: {
        double total = 0.0;
        for (Index r = 0; r < m; ++r) total += vars.predictor(v, members[r]);
        const double left_out = (fitted - fit.leverage * total) / fit.divisor;
        for (Index r = 0; r < m; ++r) {
          if (!vars.target(v, members[r], y)) continue;
          const double d = y - left_out;
          cv += d * d;
        }
        break;
      }
      case Use::identity_individual:
        for (Index r = 0; r < m; ++r) {
          if (!vars.target(v, members[r], y)) continue;
          const double left_out =
              (fitted - fit.leverage * vars.predictor(v, members[r])) / fit.divisor;
          const double d = y - left_out;
          cv += d * d;
        }
        break;
    }
  }
}

// Whether every entry of a block operator is finite.
bool finite(const double* t, Index count) {
  for (Index e = 0; e < count; ++e) {
    if (!std::isfinite(t[e])) return false;
  }
  return true;
}

}  // namespace

Outcome evaluate(const Problem& p, const Kernel& kernel, const Run& run, Evaluation& out) {
  const Sites& sites = *p.sites;
  const Variables& vars = *p.variables;
  const Index n_sites = sites.count();
  const Index n = widen(p.n_ind);
  out = Evaluation{};
  out.at = kernel.neighbours > 0 ? static_cast<double>(kernel.neighbours) : kernel.bandwidth;

  const LocalFits fits(p, kernel);

  const Index chunk = chunk_size(n_sites);
  const Index n_chunks = (n_sites + chunk - 1) / chunk;

  // Sites are fitted and applied in blocks of `lanes`, each site one lane of
  // a block operator: with the compact copy, the kernels take a block in one
  // pass over the data; without it (or with a weight that is not finite,
  // which the trait kernel cannot take), the core's sums take its sites two
  // at a time. A task takes consecutive chunks, enough for two full blocks;
  // each site still adds into its own chunk's sums, in site order.
  const blocks::Kernels& kernels = blocks::kernels();
  const Index lanes = vars.blocked() ? 2 * static_cast<Index>(kernels.cells) : 8;
  const Index chunks_per_task = std::max<Index>(1, (2 * lanes + chunk - 1) / chunk);
  const Index task_sites = chunks_per_task * chunk;
  const Index n_tasks = (n_sites + task_sites - 1) / task_sites;

  // One pass: each task fits its sites, then applies their rows to every
  // variable unless some fit is unsupported, here or in a task already done;
  // one unsupported fit decides the score, so the rest of the work is skipped.
  const bool aicc = p.criterion == Criterion::aicc;
  std::vector<SiteFit> site_fits(static_cast<std::size_t>(n_sites));
  std::vector<double> site_cv(static_cast<std::size_t>(n_sites), 0.0);
  std::vector<double> partial_rss(
      aicc ? static_cast<std::size_t>(n_chunks) * static_cast<std::size_t>(vars.count()) : 0, 0.0);
  const auto rss_of = [&](Index s) {
    return aicc ? partial_rss.data() + (s / chunk) * vars.count() : nullptr;
  };
  std::atomic<bool> refused{false};
  const Outcome outcome = run_tasks(n_tasks, run, [&](Index task) {
    const Index first = task * task_sites;
    const Index last = std::min(n_sites, first + task_sites);
    // The block operators and the kernels' output start on a cache line, as
    // the kernels want them: vectors that straddle lines halve their loads.
    blocks::AlignedDoubles operators;
    blocks::AlignedDoubles fitted_rows;
    if (!operators.allocate(n * lanes) ||
        !fitted_rows.allocate(vars.blocked() ? vars.run_rows() * lanes : 0)) {
      throw std::bad_alloc();
    }
    double* const t = operators.get();
    double* const fitted = fitted_rows.get();
    std::fill(t, t + n * lanes, 0.0);
    std::vector<double> pair(static_cast<std::size_t>(2 * n));
    std::vector<double> sums(static_cast<std::size_t>(std::max<Index>(vars.fit_width(), 2)));
    std::vector<std::uint32_t> cursors(
        static_cast<std::size_t>(vars.blocked() ? vars.run_rows() : 0));
    Scratch scratch = fits.scratch();
    for (Index s0 = first; s0 < last; s0 += lanes) {
      const Index count = std::min(lanes, last - s0);
      for (Index q = 0; q < count; ++q) {
        SiteFit& fit = at(site_fits, s0 + q);
        if (!fits.fit(s0 + q, fit, t + q, lanes, scratch)) return false;
        if (!fit.supported) refused.store(true);
      }
      if (refused.load()) continue;
      // Unused lanes get zero rows, whose sums are never read.
      for (Index k = 0; k < n; ++k) {
        for (Index j = count; j < lanes; ++j) t[lanes * k + j] = 0.0;
      }
      if (vars.blocked() && (!vars.needs_finite_rows() || finite(t, n * lanes))) {
        for (Index r = 0; r < vars.runs(); ++r) {
          vars.fit_run(r, kernels, t, fitted, cursors.data());
          for (Index q = 0; q < count; ++q) {
            const Index s = s0 + q;
            score_site(
                p, s, at(site_fits, s), vars.run_begin(r), vars.run_end(r),
                [&](Index v) { return fitted[lanes * vars.row(v) + q]; }, at(site_cv, s),
                rss_of(s));
          }
        }
        continue;
      }
      for (Index b = 0; b < vars.blocks(); ++b) {
        for (Index q0 = 0; q0 < count; q0 += 2) {
          for (Index k = 0; k < n; ++k) {
            for (Index e = 0; e < 2; ++e) at(pair, 2 * k + e) = t[lanes * k + q0 + e];
          }
          if (!vars.fit(b, pair.data(), sums.data())) return false;
          for (Index lane = 0; lane < 2 && q0 + lane < count; ++lane) {
            const Index s = s0 + q0 + lane;
            score_site(
                p, s, at(site_fits, s), vars.block_begin(b), vars.block_end(b),
                [&](Index v) { return sums[static_cast<std::size_t>(2 * vars.slot(v) + lane)]; },
                at(site_cv, s), rss_of(s));
          }
        }
      }
    }
    return true;
  });
  if (outcome != Outcome::done) return outcome;
  for (Index s = 0; s < n_sites; ++s) {
    const SiteFit& f = at(site_fits, s);
    const Index fits_here =
        p.criterion == Criterion::cv && p.leave_out == LeaveOut::individual ? sites.size(s) : 1;
    if (!f.supported) out.unsupported += fits_here;
    if (f.use == Use::refit) ++out.refits;
    out.trace += static_cast<double>(sites.size(s)) * f.leverage;
  }
  if (out.unsupported > 0) {
    out.score = kInfinity;
    return Outcome::done;
  }

  double score = 0.0;
  if (!aicc) {
    for (Index s = 0; s < n_sites; ++s) score += site_cv[static_cast<std::size_t>(s)];
  } else {
    for (Index v = 0; v < vars.count(); ++v) {
      // A variable with one value among its targets is fitted exactly: its
      // RSS is rounding noise, and its log would swamp the criterion.
      if (!vars.varies(v)) continue;
      double rss = 0.0;
      for (Index c = 0; c < n_chunks; ++c) rss += at(partial_rss, c * vars.count() + v);
      const double n_v = static_cast<double>(vars.observed(v));
      const double room = n_v - 2.0 - out.trace;
      if (!(rss > 0.0) || !(room > 0.0)) {
        score = kInfinity;
        break;
      }
      score += n_v * std::log(rss / n_v) + n_v * (n_v + out.trace) / room;
    }
  }
  out.score = score;
  return Outcome::done;
}

}  // namespace zonaris::analysis::bandwidth
