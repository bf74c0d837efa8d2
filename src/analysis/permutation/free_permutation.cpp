// A worker builds its tile's operators once and evaluates every permutation
// over them.
#include "analysis/permutation/free_permutation.hpp"

#include <algorithm>
#include <new>
#include <numeric>

#include "analysis/permutation/evaluator.hpp"

namespace zonaris::analysis::permutation {

// Holds its own operators, evaluator and source buffer, and reads the FreePermutation only by
// reference, so that object must outlive it. start comes first: observed and replicate both sum
// over the operators it builds.
class FreePermutation::Worker final : public TileReplicates {
 public:
  explicit Worker(const FreePermutation& of)
      : of_(of), evaluator_(of.terms_, of.kernels_), source_(of.terms_.n_ind()) {}

  void start(std::size_t first, std::size_t count) override {
    // build reports a failed stage by a non-zero code; it leaves here as the same exception a
    // failed allocation throws.
    if (operators_.build(of_.operators_, of_.family_.data() + first, count, of_.kernels_) != 0)
      throw std::bad_alloc();
  }
  // The same sums on the unpermuted sample.
  void observed(double* statistic) override {
    // source[location] = location, passed through the same evaluate call as a replicate, so both
    // statistics come from one chain of arithmetic.
    std::iota(source_.begin(), source_.end(), 0);
    evaluator_.evaluate(operators_, source_.data(), statistic);
  }
  void replicate(std::uint64_t k, double* statistic) override {
    // Every entry of source_ is rewritten from (seed, k), so replicates may run in any order.
    of_.shuffler_.permutation(of_.seed_, k, source_.data());
    evaluator_.evaluate(operators_, source_.data(), statistic);
  }

 private:
  const FreePermutation& of_;
  TileOperators operators_;
  Evaluator evaluator_;
  std::vector<int> source_;
};

// The shuffler, operators and family are held by reference and must outlive this object.
FreePermutation::FreePermutation(const Description& analysis, const Shuffler& shuffler,
                                 const OperatorSource& operators, const std::vector<Cell>& family,
                                 std::uint64_t seed, std::size_t term_budget)
    : kernels_(blocks::kernels()), shuffler_(shuffler), operators_(operators), family_(family),
      seed_(seed), terms_(analysis, term_budget) {}

std::unique_ptr<TileReplicates> FreePermutation::worker() const {
  return std::make_unique<Worker>(*this);
}

}  // namespace zonaris::analysis::permutation
