// Workers over tiles; the calling thread only reports progress and relays a
// cancellation, so that the callback never runs on a worker.
#include "analysis/permutation/engine.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <new>
#include <numeric>
#include <system_error>
#include <thread>
#include <utility>

#include "analysis/permutation/evaluator.hpp"
#include "analysis/permutation/null_distribution.hpp"
#include "analysis/permutation/terms.hpp"
#include "blocks/blocks.hpp"

namespace zonaris::analysis::permutation {

namespace {

constexpr double kNegativeInfinity = -std::numeric_limits<double>::infinity();

// Tiles are whole numbers of the widest blocks of cells the kernels take, on
// every path alike, so that the tiling does not depend on the processor.
constexpr std::size_t kTileStep = 8;

// The fewest cells a tile is cut down to so that its statistics can be kept:
// below that, rebuilding each permutation's terms for many small tiles would
// cost more than the second evaluation it saves.
constexpr std::size_t kKeptCells = 8 * kTileStep;

struct PerCell {
  std::vector<double> observed, mean, sd;
  std::vector<long long> exceedances;
  explicit PerCell(std::size_t n) : observed(n), mean(n), sd(n), exceedances(n) {}
};

class Run {
 public:
  Run(const Description& analysis, const Shuffler& shuffler, const OperatorSource& operators,
      const std::vector<Cell>& family, const Settings& settings)
      : kernels_(blocks::kernels()), shuffler_(shuffler), operators_(operators), family_(family),
        settings_(settings), terms_(analysis, settings.term_budget), cells_(family.size()),
        tile_(tile_size()), tiles_((family.size() + tile_ - 1) / tile_),
        keeps_(kept_bytes(tile_) <= settings.statistic_bytes) {}

  Status execute(Outcome& outcome);

 private:
  std::size_t tile_size() const noexcept;
  // Bytes of a tile's statistics over all m permutations.
  std::size_t kept_bytes(std::size_t tile) const noexcept {
    const auto m = static_cast<std::size_t>(std::max<long long>(settings_.permutations, 0));
    return tile > 0 && m > std::numeric_limits<std::size_t>::max() / sizeof(double) / tile
               ? std::numeric_limits<std::size_t>::max()
               : tile * m * sizeof(double);
  }
  void work(std::vector<double>& maxima) noexcept;
  void tile(std::size_t t, TileOperators& operators, Evaluator& evaluator, std::vector<int>& source,
            std::vector<double>& statistic, std::vector<double>& kept, std::vector<double>& maxima);
  bool stopped() const noexcept { return stop_.load(std::memory_order_relaxed); }
  void fail(Status status) noexcept;

  // One set of kernels for the whole run, chosen once.
  const blocks::Kernels& kernels_;
  const Shuffler& shuffler_;
  const OperatorSource& operators_;
  const std::vector<Cell>& family_;
  const Settings& settings_;
  const Terms terms_;
  PerCell cells_;
  const std::size_t tile_;
  const std::size_t tiles_;
  // Whether the first pass keeps a tile's statistics for the second, which
  // then reads them instead of evaluating the permutations again: the same
  // values, so the same bits.
  const bool keeps_;

  std::atomic<std::size_t> next_tile_{0};
  std::atomic<bool> stop_{false};
  std::atomic<long long> evaluations_{0};  // cell-permutations done, both passes
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t finished_ = 0;
  Status status_ = Status::ok;
};

std::size_t Run::tile_size() const noexcept {
  constexpr std::size_t C = kTileStep;
  if (settings_.tile_cells > 0) return static_cast<std::size_t>(settings_.tile_cells);
  const std::size_t per_cell = 2 * sizeof(double) * std::max<std::size_t>(terms_.n_ind(), 1);
  const std::size_t by_memory = std::max(C, settings_.operator_bytes / per_cell / C * C);
  const auto threads = static_cast<std::size_t>(std::max(settings_.threads, 1));
  const std::size_t balanced = (family_.size() + threads - 1) / threads;
  const std::size_t tile = std::min(by_memory, std::max(C, (balanced + C - 1) / C * C));
  // Smaller tiles, down to kKeptCells, where that lets the first pass keep
  // every permutation's statistics within statistic_bytes.
  if (kept_bytes(tile) <= settings_.statistic_bytes) return tile;
  const std::size_t m = static_cast<std::size_t>(std::max<long long>(settings_.permutations, 1));
  const std::size_t fitting = settings_.statistic_bytes / sizeof(double) / m / C * C;
  return fitting >= kKeptCells ? std::min(tile, fitting) : tile;
}

void Run::fail(Status status) noexcept {
  std::lock_guard<std::mutex> lock(mutex_);
  if (status_ == Status::ok) status_ = status;
  stop_ = true;
}

void Run::tile(std::size_t index, TileOperators& operators, Evaluator& evaluator,
               std::vector<int>& source, std::vector<double>& statistic, std::vector<double>& kept,
               std::vector<double>& maxima) {
  const std::size_t first = index * tile_;
  const std::size_t count = std::min(tile_, family_.size() - first);
  if (operators.build(operators_, family_.data() + first, count, kernels_) != 0)
    throw std::bad_alloc();

  // The observed statistic: the same sums on the unpermuted sample.
  std::iota(source.begin(), source.end(), 0);
  double* observed = cells_.observed.data() + first;
  evaluator.evaluate(operators, source.data(), observed);

  const long long m = settings_.permutations;
  const auto done = static_cast<long long>(count);
  std::vector<Moments> moments(count);
  long long* exceedances = cells_.exceedances.data() + first;
  for (long long k = 1; k <= m; ++k) {
    if (stopped()) return;
    shuffler_.permutation(settings_.seed, static_cast<std::uint64_t>(k), source.data());
    evaluator.evaluate(operators, source.data(), statistic.data());
    for (std::size_t e = 0; e < count; ++e) {
      if (statistic[e] >= observed[e]) ++exceedances[e];
      moments[e].add(statistic[e]);
    }
    if (keeps_) {
      std::copy(
          statistic.begin(), statistic.begin() + static_cast<std::ptrdiff_t>(count),
          kept.begin() + static_cast<std::ptrdiff_t>(count * static_cast<std::size_t>(k - 1)));
    }
    evaluations_ += done;
  }
  double* mean = cells_.mean.data() + first;
  double* sd = cells_.sd.data() + first;
  for (std::size_t e = 0; e < count; ++e) {
    mean[e] = moments[e].mean();
    sd[e] = moments[e].sd();
  }
  // Second pass: the same permutations again, now studentised, kept or
  // regenerated.
  for (long long k = 1; k <= m; ++k) {
    if (stopped()) return;
    const double* values = statistic.data();
    if (keeps_) {
      values = kept.data() + count * static_cast<std::size_t>(k - 1);
    } else {
      shuffler_.permutation(settings_.seed, static_cast<std::uint64_t>(k), source.data());
      evaluator.evaluate(operators, source.data(), statistic.data());
    }
    double& maximum = maxima[static_cast<std::size_t>(k - 1)];
    for (std::size_t e = 0; e < count; ++e) {
      const double t = studentise(values[e], mean[e], sd[e]);
      if (t > maximum) maximum = t;  // NaN never wins
    }
    evaluations_ += done;
  }
}

void Run::work(std::vector<double>& maxima) noexcept {
  try {
    TileOperators operators;
    Evaluator evaluator(terms_, kernels_);
    std::vector<int> source(terms_.n_ind());
    std::vector<double> statistic(tile_);
    std::vector<double> kept(keeps_ ? kept_bytes(tile_) / sizeof(double) : 0);
    for (std::size_t t = next_tile_++; t < tiles_ && !stopped(); t = next_tile_++) {
      tile(t, operators, evaluator, source, statistic, kept, maxima);
    }
  } catch (const std::bad_alloc&) {
    fail(Status::no_memory);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  ++finished_;
  changed_.notify_all();
}

Status Run::execute(Outcome& outcome) {
  const long long m = settings_.permutations;
  const auto workers = static_cast<std::size_t>(std::max<long long>(
      1, std::min<long long>(settings_.threads, static_cast<long long>(tiles_))));
  std::vector<std::vector<double>> maxima(
      workers, std::vector<double>(static_cast<std::size_t>(m), kNegativeInfinity));

  const long long total = 2 * m;
  // A first report before any work, so that a caller can always cancel.
  if (settings_.progress != nullptr && settings_.progress(settings_.progress_user, 0, total) == 0) {
    return Status::cancelled;
  }
  std::vector<std::thread> threads;
  std::size_t started = 0;
  try {
    for (; started < workers; ++started)
      threads.emplace_back([this, &maxima, started] { work(maxima[started]); });
  } catch (const std::system_error&) {
    fail(Status::no_threads);
  }

  const auto cells = static_cast<long long>(std::max<std::size_t>(family_.size(), 1));
  {
    std::unique_lock<std::mutex> lock(mutex_);
    while (finished_ < started) {
      changed_.wait_for(lock, std::chrono::milliseconds(50));
      if (settings_.progress == nullptr || stop_) continue;
      const long long done = evaluations_.load() / cells;
      lock.unlock();
      const int go_on = settings_.progress(settings_.progress_user, done, total);
      lock.lock();
      if (go_on == 0 && status_ == Status::ok) {
        status_ = Status::cancelled;
        stop_ = true;
      }
    }
  }
  for (std::thread& thread : threads) thread.join();
  if (status_ != Status::ok) return status_;
  if (settings_.progress != nullptr) settings_.progress(settings_.progress_user, total, total);

  outcome.maxima.assign(static_cast<std::size_t>(m), kNegativeInfinity);
  for (const std::vector<double>& share : maxima) merge_maxima(outcome.maxima, share);
  const std::size_t n = family_.size();
  outcome.observed = cells_.observed;
  outcome.p.resize(n);
  outcome.studentised.resize(n);
  for (std::size_t e = 0; e < n; ++e) {
    outcome.p[e] = permutation_p(cells_.exceedances[e], m);
    outcome.studentised[e] = studentise(cells_.observed[e], cells_.mean[e], cells_.sd[e]);
  }
  FamilyAdjustment adjusted = adjust_family(outcome.p, outcome.studentised, outcome.maxima);
  outcome.p_fwer = std::move(adjusted.p_fwer);
  outcome.q = std::move(adjusted.q);
  outcome.observed_maximum = adjusted.observed_maximum;
  outcome.global_p = adjusted.global_p;
  return Status::ok;
}

}  // namespace

Status run(const Description& analysis, const Shuffler& shuffler, const OperatorSource& operators,
           const std::vector<Cell>& family, const Settings& settings, Outcome& outcome) {
  Run state(analysis, shuffler, operators, family, settings);
  return state.execute(outcome);
}

}  // namespace zonaris::analysis::permutation
