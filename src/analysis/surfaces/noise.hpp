// The noise scale of a cell's magnitude: what the magnitude would be, to first
// order, if every variable were noise of its own standard deviation. The local
// fit's variance grows where few individuals weigh on a cell (the edge of the
// sampled area above all), and dividing by this scale keeps such cells from
// standing out by their variance alone.
#ifndef ZONARIS_SRC_ANALYSIS_SURFACES_NOISE_HPP
#define ZONARIS_SRC_ANALYSIS_SURFACES_NOISE_HPP

#include <cstdint>
#include <vector>

#include "analysis/description.hpp"

namespace zonaris::analysis::surfaces {

// Built once per call from the description: each analysed variable's sample
// standard deviation over the individuals observed for it, and the distinct
// sets of observed individuals (variables with the same missing values share
// one). A set is kept as its members or, when fewer individuals miss it than
// are in it, as those missing, whose squares the cell takes from the sum over
// everyone: with scattered missing values every locus has a set of its own,
// and a pass over all the individuals per locus would cost several times the
// map itself.
class NoiseScale {
 public:
  explicit NoiseScale(const Description& d);

  // Σ_v σ_v sqrt(‖r_x,v‖² + ‖r_y,v‖²) over the analysed variables in their
  // order, for the cell's 2 x n_ind operator `slopes` (r_v its columns of the
  // individuals observed for v); `norms` is scratch of sets() doubles.
  double operator()(const double* slopes, double* norms) const noexcept;

  // The same per variable: `norms` filled for the cell's `slopes`, then
  // variable v's term σ_v sqrt(‖r_x,v‖² + ‖r_y,v‖²) (0 where σ_v is 0).
  void norms(const double* slopes, double* norms) const noexcept;
  double term(std::size_t v, const double* norms) const noexcept {
    return sd_[v] == 0.0 ? 0.0 : sd_[v] * norms[set_of_[v]];
  }

  std::size_t sets() const noexcept { return sets_.size(); }
  std::size_t variables() const noexcept { return sd_.size(); }

 private:
  struct Set {
    std::vector<int> listed;  // ascending
    bool missing;             // `listed` are the individuals not observed
  };
  std::vector<Set> sets_;
  static Set set_of(const std::vector<int>& observed, int n);

  std::vector<int> everyone_;        // 0 .. n_ind - 1
  bool uses_everyone_ = false;       // whether a set is kept by its missing individuals
  std::vector<double> sd_;           // per variable
  std::vector<std::size_t> set_of_;  // per variable, an index into sets_
};

}  // namespace zonaris::analysis::surfaces

#endif
