// Which individuals each analysed variable observes, and its standard
// deviation over them, as the core reads the data: a trait's value is missing
// at -1.0; a dominant locus's two indicators (band absent, band present) are
// observed where the score is 0.0 or 1.0; an allele's count (0, 1 or 2
// copies) is observed where both genotype codes belong to its locus.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <utility>

#include "analysis/genotypes/loci.hpp"
#include "analysis/surfaces/noise.hpp"

namespace zonaris::analysis::surfaces {

namespace {

// The sample standard deviation of values[k] over the observed k; 0 with
// fewer than two.
template <class Value>
double sample_sd(const std::vector<int>& observed, const Value& value) {
  if (observed.size() < 2) return 0.0;
  double sum = 0.0;
  for (int k : observed) sum += value(k);
  const double mean = sum / static_cast<double>(observed.size());
  double squares = 0.0;
  for (int k : observed) {
    const double d = value(k) - mean;
    squares += d * d;
  }
  return std::sqrt(squares / static_cast<double>(observed.size() - 1));
}

// Squares of the operator columns of `listed`, each column's x then y, in
// ascending order from 0.0.
double squares_of(const std::vector<int>& listed, const double* slopes) noexcept {
  double squares = 0.0;
  for (int k : listed) {
    const double x = slopes[2 * static_cast<std::size_t>(k)];
    const double y = slopes[2 * static_cast<std::size_t>(k) + 1];
    const double xx = x * x;
    squares += xx;
    const double yy = y * y;
    squares += yy;
  }
  return squares;
}

}  // namespace

NoiseScale::Set NoiseScale::set_of(const std::vector<int>& observed, int n) {
  if (2 * observed.size() <= static_cast<std::size_t>(n)) return {observed, false};
  Set s{{}, true};
  std::size_t next = 0;
  for (int k = 0; k < n; ++k) {
    if (next < observed.size() && observed[next] == k) {
      ++next;
    } else {
      s.listed.push_back(k);
    }
  }
  return s;
}

NoiseScale::NoiseScale(const Description& d) {
  const int n = d.n_ind;
  for (int k = 0; k < n; ++k) everyone_.push_back(k);
  const auto column = [&](int c) { return d.data + static_cast<std::ptrdiff_t>(n) * c; };
  // The sets made so far, by their lists (short where few values are missing).
  std::map<std::pair<bool, std::vector<int>>, std::size_t> known;
  // Records one variable observed at `observed` with its sd.
  const auto add = [&](const std::vector<int>& observed, double sd) {
    Set set = set_of(observed, n);
    const auto [at, made] = known.try_emplace({set.missing, set.listed}, sets_.size());
    if (made) {
      uses_everyone_ = uses_everyone_ || set.missing;
      sets_.push_back(std::move(set));
    }
    set_of_.push_back(at->second);
    sd_.push_back(sd);
  };
  const auto observed_where = [&](const auto& observed_at) {
    std::vector<int> observed;
    for (int k = 0; k < n; ++k) {
      if (observed_at(k)) observed.push_back(k);
    }
    return observed;
  };

  const int first = d.selection.single ? d.selection.variable : 0;
  const int end = d.selection.single ? first + 1 : d.variables();
  switch (d.kind) {
    case Kind::quantitative:
      for (int v = first; v < end; ++v) {
        const double* t = column(v);
        const std::vector<int> observed = observed_where([&](int k) { return t[k] != -1.0; });
        add(observed, sample_sd(observed, [&](int k) { return t[k]; }));
      }
      break;
    case Kind::dominant:
      for (int v = first; v < end; ++v) {
        const double* s = column(v);
        const std::vector<int> observed =
            observed_where([&](int k) { return s[k] == 0.0 || s[k] == 1.0; });
        // Both indicators have the band's sd; a single locus maps one of them.
        const double sd = sample_sd(observed, [&](int k) { return s[k] == 1.0 ? 1.0 : 0.0; });
        const int indicators = d.selection.single ? 1 : 2;
        for (int b = 0; b < indicators; ++b) add(observed, sd);
      }
      break;
    case Kind::codominant: {
      // Allele codes run on from one locus to the next, from 1.
      double code = 1.0;
      std::vector<double> scratch(d.genotypes != nullptr ? 2 * static_cast<std::size_t>(n) : 0);
      for (int l = 0; l < end; ++l) {
        const int alleles = d.n_alleles[l];
        const double last = code + alleles;
        // A locus without alleles has no variable, nor codes to read.
        if (l >= first && alleles > 0) {
          const double* a = genotypes::locus_columns(d, l, scratch.data());
          const double* b = a + n;
          const auto called = [&](double c) { return c >= code && c < last; };
          const std::vector<int> observed =
              observed_where([&](int k) { return called(a[k]) && called(b[k]); });
          for (int slot = 0; slot < alleles; ++slot) {
            const double allele = code + slot;
            if (d.selection.single && allele != d.selection.allele) continue;
            add(observed, sample_sd(observed, [&](int k) {
                  return (a[k] == allele ? 1.0 : 0.0) + (b[k] == allele ? 1.0 : 0.0);
                }));
          }
        }
        code = last;
      }
    }
  }
}

void NoiseScale::norms(const double* slopes, double* norms) const noexcept {
  double everyone = 0.0;
  if (uses_everyone_) everyone = squares_of(everyone_, slopes);
  for (std::size_t s = 0; s < sets_.size(); ++s) {
    const Set& set = sets_[s];
    const double listed = squares_of(set.listed, slopes);
    // Rounding may leave a difference of a hair below 0 where the missing
    // individuals carry nearly all the weight.
    norms[s] = std::sqrt(set.missing ? std::max(everyone - listed, 0.0) : listed);
  }
}

double NoiseScale::operator()(const double* slopes, double* norms) const noexcept {
  this->norms(slopes, norms);
  double scale = 0.0;
  for (std::size_t v = 0; v < sd_.size(); ++v) {
    if (sd_[v] == 0.0) continue;
    scale += term(v, norms);
  }
  return scale;
}

}  // namespace zonaris::analysis::surfaces
