// The variables a bandwidth score pools, and their fits under a pair of local
// operators. The fits are the core's own per-variable sums (the ones the
// systemic summaries form from a slope operator), so a variable enters the
// score exactly as it enters the surfaces.
#include <algorithm>

#include "analysis/bandwidth/bandwidth.hpp"
#include "analysis/genotypes/loci.hpp"
#include "systemic/systemic.hpp"

namespace zonaris::analysis::bandwidth {

namespace {

// A codominant code that is neither missing (0.0, or a host's NaN).
bool present(double code) noexcept { return code == code && code != 0.0; }

// Variables per block: a block's data is read once per pair of fits, so it
// should stay in cache across the pairs of a chunk of sites.
constexpr Index kTraitsPerBlock = 64;
constexpr Index kLociPerBlock = 128;
constexpr Index kAllelesPerBlock = 128;
// Traits per block-kernel call: their output rows stay in the second-level
// cache until the sites' scores take them (as in the block summaries).
constexpr int kTraitsPerRun = 256;

}  // namespace

Variables::Variables(const Description& o, Fitting fitting) : o_(o), n_(widen(o.n_ind)) {
  block_start_.push_back(0);
  const auto close_block = [&](int first_locus, int loci, Index first_code, Index width) {
    block_start_.push_back(count());
    block_locus_.push_back(first_locus);
    block_loci_.push_back(loci);
    block_code_.push_back(first_code);
    fit_width_ = std::max(fit_width_, 2 * width);
  };
  const int first = o.selection.single ? o.selection.variable : 0;
  const int last = o.selection.single ? o.selection.variable + 1 : o.variables();

  if (o.kind != Kind::codominant) {
    const Index per_block = o.kind == Kind::quantitative ? kTraitsPerBlock : kLociPerBlock;
    int begin = first;
    for (int v = first; v < last; ++v) {
      slot_.push_back(v - begin);
      locus_.push_back(v);
      code_.push_back(0.0);
      if (v + 1 == last || v + 1 - begin == per_block) {
        close_block(begin, v + 1 - begin, 0, v + 1 - begin);
        begin = v + 1;
      }
    }
  } else {
    Index code = 1;
    for (int l = 0; l < first; ++l) code += o.n_alleles[l];
    int begin = first;
    Index begin_code = code;
    Index width = 0;
    for (int l = first; l < last; ++l) {
      const int alleles = o.n_alleles[l];
      for (int a = 0; a < alleles; ++a) {
        const Index c = code + a;
        if (o.selection.single && c != o.selection.allele) continue;
        slot_.push_back(width + a);
        locus_.push_back(l);
        code_.push_back(static_cast<double>(c));
      }
      width += alleles;
      code += alleles;
      if (l + 1 == last || width >= kAllelesPerBlock) {
        close_block(begin, l + 1 - begin, begin_code, width);
        begin = l + 1;
        begin_code = code;
        width = 0;
      }
    }
  }

  if (fitting == Fitting::blocks) make_runs();

  observed_.assign(code_.size(), 0);
  varies_.assign(code_.size(), 0);
  for (Index v = 0; v < count(); ++v) {
    double y0 = 0.0;
    const std::size_t e = static_cast<std::size_t>(v);
    for (Index i = 0; i < n_; ++i) {
      double y = 0.0;
      if (!target(v, i, y)) continue;
      if (observed_[e]++ == 0) y0 = y;
      if (y != y0) varies_[e] = 1;
    }
  }
}

// The compact copy covers every trait or locus, so that the outputs' rows
// are the drivers' own; the runs cover the loci the variables come from. A
// copy that cannot be made leaves the pair fits.
void Variables::make_runs() {
  if (n_ <= 0 || count() == 0) return;
  const Index n_var = widen(o_.variables());
  bool made = false;
  switch (o_.kind) {
    case Kind::quantitative: made = traits_.make(o_.data, n_, n_var); break;
    case Kind::dominant: made = lists_.make_bands(o_.data, n_, n_var); break;
    case Kind::codominant:
      made = std::all_of(o_.n_alleles, o_.n_alleles + n_var, [](int a) { return a >= 0; }) &&
             genotypes::make_allele_lists(lists_, o_, n_var);
      break;
  }
  if (!made) return;

  // Code of slot 0 of each locus, as the lists number the alleles.
  std::vector<Index> first_code(static_cast<std::size_t>(n_var), 1);
  if (o_.kind == Kind::codominant) {
    for (Index l = 1; l < n_var; ++l)
      at(first_code, l) = at(first_code, l - 1) + o_.n_alleles[l - 1];
  }

  const bool traits = o_.kind == Kind::quantitative;
  const int last = o_.selection.single ? o_.selection.variable + 1 : o_.variables();
  row_.assign(static_cast<std::size_t>(count()), 0);
  run_start_.push_back(0);
  Index v = 0;
  for (int l = o_.selection.single ? o_.selection.variable : 0; l < last;) {
    const int end = traits ? std::min(last, l + kTraitsPerRun)
                           : static_cast<int>(std::min<Index>(last, lists_.run_end(l)));
    for (; v < count() && at(locus_, v) < end; ++v) {
      const int locus = at(locus_, v);
      const Index slot = o_.kind == Kind::dominant ? 1  // band present
                         : traits                  ? 0
                                  : static_cast<Index>(at(code_, v)) - at(first_code, locus);
      at(row_, v) = traits ? locus - l : lists_.loci[static_cast<std::size_t>(locus)].out + slot;
    }
    run_start_.push_back(v);
    run_first_.push_back(l);
    run_count_.push_back(end - l);
    run_rows_ = std::max<Index>(run_rows_, traits ? end - l : lists_.rows_needed);
    l = end;
  }
  blocked_ = true;
}

void Variables::fit_run(Index r, const blocks::Kernels& kernels, const double* t, double* out,
                        std::uint32_t* cursors) const noexcept {
  const Index first = at(run_first_, r);
  const Index count = at(run_count_, r);
  if (o_.kind == Kind::quantitative) {
    kernels.traits(t, n_, traits_.values.get() + n_ * first, count, out);
  } else {
    kernels.alleles(t, n_, lists_.loci.get() + first, count, out, cursors);
  }
}

bool Variables::fit(Index b, const double* pairs, double* out) const noexcept {
  const std::size_t e = static_cast<std::size_t>(b);
  switch (o_.kind) {
    case Kind::quantitative:
      systemic::trait_sums(o_.data, o_.n_ind, block_locus_[e], block_loci_[e], pairs, out);
      return true;
    case Kind::dominant:
      systemic::band_present_sums(o_.data, o_.n_ind, block_locus_[e], block_loci_[e], pairs, out);
      return true;
    case Kind::codominant:
      if (o_.genotypes == nullptr) {
        return systemic::allele_sums(o_.data, o_.n_ind, o_.n_alleles, block_locus_[e],
                                     block_loci_[e], block_code_[e], pairs, out);
      }
      return fit_compact(block_locus_[e], block_loci_[e], block_code_[e], pairs, out);
  }
  return false;
}

// A locus's sums do not depend on the loci summed beside it, so compact
// genotypes are decoded and summed one locus at a time.
bool Variables::fit_compact(int first, int loci, Index code, const double* pairs,
                            double* out) const noexcept {
  const Owned scratch(allocate_doubles(2 * n_));
  if (!scratch) return false;
  for (int l = first; l < first + loci; ++l) {
    const double* columns = genotypes::locus_columns(o_, l, scratch.get());
    if (!systemic::allele_sums(columns, o_.n_ind, o_.n_alleles + l, 0, 1, code, pairs, out)) {
      return false;
    }
    out += 2 * widen(o_.n_alleles[l]);
    code += o_.n_alleles[l];
  }
  return true;
}

bool Variables::target(Index v, Index i, double& y) const noexcept {
  const std::size_t e = static_cast<std::size_t>(v);
  const Index l = locus_[e];
  switch (o_.kind) {
    case Kind::quantitative: {
      const double z = o_.data[i + n_ * l];
      y = z;
      return z != -1.0;
    }
    case Kind::dominant: {
      const double s = o_.data[i + n_ * l];
      y = s == 1.0 ? 1.0 : 0.0;
      return s == 1.0 || s == 0.0;
    }
    case Kind::codominant: {
      const double c0 = genotypes::genotype(o_, l, 0, i);
      const double c1 = genotypes::genotype(o_, l, 1, i);
      y = static_cast<double>((c0 == code_[e]) + (c1 == code_[e]));
      return present(c0) && present(c1);
    }
  }
  return false;
}

double Variables::predictor(Index v, Index i) const noexcept {
  const std::size_t e = static_cast<std::size_t>(v);
  const Index l = locus_[e];
  switch (o_.kind) {
    case Kind::quantitative: {
      const double z = o_.data[i + n_ * l];
      return z == -1.0 ? 0.0 : z;
    }
    case Kind::dominant: return o_.data[i + n_ * l] == 1.0 ? 1.0 : 0.0;
    case Kind::codominant: {
      const double c0 = genotypes::genotype(o_, l, 0, i);
      const double c1 = genotypes::genotype(o_, l, 1, i);
      return static_cast<double>((c0 == code_[e]) + (c1 == code_[e]));
    }
  }
  return 0.0;
}

}  // namespace zonaris::analysis::bandwidth
