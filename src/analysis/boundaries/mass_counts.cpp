// A mass counts for every observed mass at or below it: a prefix of the
// sorted masses, marked at its end (as FamilyCounts marks the maxima).
#include "analysis/boundaries/mass_counts.hpp"

#include <algorithm>

namespace zonaris::analysis::boundaries {

MassCounts::MassCounts(std::vector<double> observed)
    : sorted_(std::move(observed)), prefix_ends_(sorted_.size() + 1, 0) {
  std::sort(sorted_.begin(), sorted_.end());
}

void MassCounts::add(double largest) noexcept {
  ++added_;
  const auto end = std::upper_bound(sorted_.begin(), sorted_.end(), largest) - sorted_.begin();
  ++prefix_ends_[static_cast<std::size_t>(end)];
}

double MassCounts::p(double mass) const {
  // The first sorted value equal to `mass`; every prefix that reaches past it counts.
  const auto r = static_cast<std::size_t>(std::lower_bound(sorted_.begin(), sorted_.end(), mass) -
                                          sorted_.begin());
  long long at_or_above = 0;
  for (std::size_t e = r + 1; e < prefix_ends_.size(); ++e) at_or_above += prefix_ends_[e];
  return static_cast<double>(at_or_above + 1) / static_cast<double>(added_ + 1);
}

}  // namespace zonaris::analysis::boundaries
