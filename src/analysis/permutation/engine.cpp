// Workers over tiles; the calling thread only reports progress and relays a
// cancellation, so that the callback never runs on a worker.
#include "analysis/permutation/engine.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "analysis/permutation/free_permutation.hpp"
#include "analysis/permutation/null_distribution.hpp"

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

// The permutations k = first..last of the second pass, a batch.
struct Batch {
  long long first = 1, last = 0;
  bool with_first_pass = false;  // the first batch also runs the first pass over all m
  std::size_t size() const noexcept { return static_cast<std::size_t>(last - first + 1); }
};

class Run {
 public:
  Run(const ReplicateSource& source, const std::vector<Cell>& family, const Settings& settings)
      : source_(source), family_(family), settings_(settings), cells_(family.size()),
        tile_(tile_size()), tiles_((family.size() + tile_ - 1) / tile_),
        keeps_(settings.permutations <= kBatch && kept_bytes(tile_) <= settings.statistic_bytes),
        workers_(static_cast<std::size_t>(std::max<long long>(
            1, std::min<long long>(settings.threads, static_cast<long long>(tiles_))))) {}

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
  // Runs every tile over one batch on the workers while the calling thread
  // reports progress; each worker's maxima of the batch end in `maxima`.
  Status run_batch(const Batch& batch, std::vector<std::vector<double>>& maxima);
  void work(const Batch& batch, std::vector<double>& maxima) noexcept;
  void tile(std::size_t t, const Batch& batch, TileReplicates& replicates,
            std::vector<double>& statistic, std::vector<double>& kept, std::vector<double>& maxima,
            std::vector<double>& studentised);
  void first_pass(std::size_t first, std::size_t count, TileReplicates& replicates,
                  std::vector<double>& statistic, std::vector<double>& kept);
  bool stopped() const noexcept { return stop_.load(std::memory_order_relaxed); }
  void fail(Status status) noexcept;

  const ReplicateSource& source_;
  const std::vector<Cell>& family_;
  const Settings& settings_;
  PerCell cells_;
  const std::size_t tile_;
  const std::size_t tiles_;
  // Whether the first pass keeps a tile's statistics for the second, which
  // then reads them instead of evaluating the permutations again: the same
  // values, so the same bits. Only in a run of one batch.
  const bool keeps_;
  const std::size_t workers_;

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
  const std::size_t per_cell = std::max<std::size_t>(source_.bytes_per_cell(), 1);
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

// The observed statistic and the first pass over all m permutations: the
// exceedances and moments of the cells first..first + count.
void Run::first_pass(std::size_t first, std::size_t count, TileReplicates& replicates,
                     std::vector<double>& statistic, std::vector<double>& kept) {
  double* observed = cells_.observed.data() + first;
  replicates.observed(observed);

  const long long m = settings_.permutations;
  const auto done = static_cast<long long>(count);
  std::vector<Moments> moments(count);
  long long* exceedances = cells_.exceedances.data() + first;
  for (long long k = 1; k <= m; ++k) {
    if (stopped()) return;
    replicates.replicate(static_cast<std::uint64_t>(k), statistic.data());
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
}

void Run::tile(std::size_t index, const Batch& batch, TileReplicates& replicates,
               std::vector<double>& statistic, std::vector<double>& kept,
               std::vector<double>& maxima, std::vector<double>& studentised) {
  const std::size_t first = index * tile_;
  const std::size_t count = std::min(tile_, family_.size() - first);
  replicates.start(first, count);
  if (batch.with_first_pass) first_pass(first, count, replicates, statistic, kept);

  // Second pass: the batch's permutations again, now studentised, kept or
  // regenerated.
  const auto done = static_cast<long long>(count);
  const double* mean = cells_.mean.data() + first;
  const double* sd = cells_.sd.data() + first;
  for (long long k = batch.first; k <= batch.last; ++k) {
    if (stopped()) return;
    const double* values = statistic.data();
    if (keeps_) {
      values = kept.data() + count * static_cast<std::size_t>(k - 1);
    } else {
      replicates.replicate(static_cast<std::uint64_t>(k), statistic.data());
    }
    double& maximum = maxima[static_cast<std::size_t>(k - batch.first)];
    for (std::size_t e = 0; e < count; ++e) {
      const double t = studentise(values[e], mean[e], sd[e]);
      if (t > maximum) maximum = t;  // NaN never wins
      if (settings_.observer != nullptr) studentised[e] = t;
    }
    if (settings_.observer != nullptr)
      settings_.observer->observe(k, first, studentised.data(), count);
    evaluations_ += done;
  }
}

void Run::work(const Batch& batch, std::vector<double>& maxima) noexcept {
  try {
    const std::unique_ptr<TileReplicates> replicates = source_.worker();
    std::vector<double> statistic(tile_);
    std::vector<double> kept(keeps_ ? kept_bytes(tile_) / sizeof(double) : 0);
    std::vector<double> studentised(settings_.observer != nullptr ? tile_ : 0);
    for (std::size_t t = next_tile_++; t < tiles_ && !stopped(); t = next_tile_++) {
      tile(t, batch, *replicates, statistic, kept, maxima, studentised);
    }
  } catch (const std::bad_alloc&) {
    fail(Status::no_memory);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  ++finished_;
  changed_.notify_all();
}

Status Run::run_batch(const Batch& batch, std::vector<std::vector<double>>& maxima) {
  for (std::vector<double>& share : maxima) share.assign(batch.size(), kNegativeInfinity);
  next_tile_ = 0;
  finished_ = 0;
  std::vector<std::thread> threads;
  std::size_t started = 0;
  try {
    for (; started < workers_; ++started)
      threads.emplace_back([this, &batch, &maxima, started] { work(batch, maxima[started]); });
  } catch (const std::system_error&) {
    fail(Status::no_threads);
  }

  const long long total = 2 * settings_.permutations;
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
  return status_;
}

Status Run::execute(Outcome& outcome) {
  const long long m = settings_.permutations;
  const long long total = 2 * m;
  // A first report before any work, so that a caller can always cancel.
  if (settings_.progress != nullptr && settings_.progress(settings_.progress_user, 0, total) == 0) {
    return Status::cancelled;
  }
  const std::size_t n = family_.size();
  std::vector<std::vector<double>> maxima(workers_);
  std::unique_ptr<FamilyCounts> counts;
  for (long long first = 1; first <= m; first += kBatch) {
    const Batch batch{first, std::min(m, first + kBatch - 1), first == 1};
    if (settings_.observer != nullptr)
      settings_.observer->start_batch(batch.first, batch.last, tile_);
    if (run_batch(batch, maxima) != Status::ok) return status_;
    if (batch.with_first_pass) {
      // Every cell's moments are known: its observed statistic studentised.
      outcome.p.resize(n);
      outcome.studentised.resize(n);
      for (std::size_t e = 0; e < n; ++e) {
        outcome.p[e] = permutation_p(cells_.exceedances[e], m);
        outcome.studentised[e] = studentise(cells_.observed[e], cells_.mean[e], cells_.sd[e]);
      }
      counts = std::make_unique<FamilyCounts>(outcome.studentised);
      if (settings_.observer != nullptr) settings_.observer->observed(outcome.studentised);
    }
    if (settings_.observer != nullptr) settings_.observer->end_batch();
    std::vector<double>& merged = maxima.front();
    for (std::size_t w = 1; w < maxima.size(); ++w)
      merge_maxima(merged.data(), maxima[w].data(), merged.size());
    for (const double maximum : merged) counts->add(maximum);
    const long long asked = std::min(settings_.maxima_count, batch.last) - first + 1;
    if (settings_.maxima != nullptr && asked > 0) {
      std::copy(merged.begin(), merged.begin() + asked,
                settings_.maxima + static_cast<std::ptrdiff_t>(first - 1));
    }
  }
  if (settings_.progress != nullptr) settings_.progress(settings_.progress_user, total, total);

  outcome.observed = cells_.observed;
  FamilyAdjustment adjusted = counts->adjust(outcome.p);
  outcome.p_fwer = std::move(adjusted.p_fwer);
  outcome.q = std::move(adjusted.q);
  outcome.observed_maximum = adjusted.observed_maximum;
  outcome.global_p = adjusted.global_p;
  return Status::ok;
}

}  // namespace

Status run(const ReplicateSource& source, const std::vector<Cell>& family, const Settings& settings,
           Outcome& outcome) {
  Run state(source, family, settings);
  return state.execute(outcome);
}

Status run(const Description& analysis, const Shuffler& shuffler, const OperatorSource& operators,
           const std::vector<Cell>& family, const Settings& settings, Outcome& outcome) {
  const FreePermutation source(analysis, shuffler, operators, family, settings.seed,
                               settings.term_budget);
  return run(source, family, settings, outcome);
}

}  // namespace zonaris::analysis::permutation
