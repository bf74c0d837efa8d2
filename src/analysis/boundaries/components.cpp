// A depth-first fill from each raised cell not yet in a group.
#include "analysis/boundaries/components.hpp"

#include <algorithm>

namespace zonaris::analysis::boundaries {

Components::Components(int n_x, int n_y)
    : n_x_(n_x), n_y_(n_y),
      slot_(static_cast<std::size_t>(n_x) * static_cast<std::size_t>(n_y), -1) {}

// The returned groups live in this object and the next call overwrites them. Between calls every
// entry of slot_ is -1; the fill relies on that to tell raised cells from the rest.
const std::vector<std::vector<std::size_t>>& Components::of(const std::vector<Raised>& raised) {
  groups_.clear();
  seen_.assign(raised.size(), 0);
  for (std::size_t r = 0; r < raised.size(); ++r)
    slot_[raised[r].cell] = static_cast<std::int64_t>(r);
  const auto nx = static_cast<std::size_t>(n_x_);
  for (std::size_t r = 0; r < raised.size(); ++r) {
    if (seen_[r] != 0) continue;
    std::vector<std::size_t> group;
    // A cell is marked when it is pushed, not when it is popped, so it enters the stack once even
    // when several neighbours reach it.
    seen_[r] = 1;
    stack_.assign(1, r);
    while (!stack_.empty()) {
      const std::size_t here = stack_.back();
      stack_.pop_back();
      group.push_back(here);
      const auto i = static_cast<int>(raised[here].cell % nx);
      const auto j = static_cast<int>(raised[here].cell / nx);
      for (int dj = -1; dj <= 1; ++dj) {
        for (int di = -1; di <= 1; ++di) {
          const int ni = i + di, nj = j + dj;
          // The range check comes before the index is formed: at i = 0 a step left would otherwise
          // land on the last cell of the row before.
          if ((di == 0 && dj == 0) || ni < 0 || nj < 0 || ni >= n_x_ || nj >= n_y_) continue;
          const std::int64_t s =
              slot_[static_cast<std::size_t>(ni) + nx * static_cast<std::size_t>(nj)];
          if (s < 0 || seen_[static_cast<std::size_t>(s)] != 0) continue;
          seen_[static_cast<std::size_t>(s)] = 1;
          stack_.push_back(static_cast<std::size_t>(s));
        }
      }
    }
    // The stack yields cells in fill order; sorting fixes the order in which mass adds them.
    std::sort(group.begin(), group.end());
    groups_.push_back(std::move(group));
  }
  // Only the entries set above are reset, which spares a pass over the whole grid.
  for (const Raised& c : raised) slot_[c.cell] = -1;
  return groups_;
}

double mass(const std::vector<Raised>& raised, const std::vector<std::size_t>& group, double u) {
  double sum = 0.0;
  for (const std::size_t r : group) sum += raised[r].z - u;
  return sum;
}

double largest_mass(Components& components, const std::vector<Raised>& raised, double u) {
  double largest = 0.0;
  for (const auto& group : components.of(raised))
    largest = std::max(largest, mass(raised, group, u));
  return largest;
}

}  // namespace zonaris::analysis::boundaries
