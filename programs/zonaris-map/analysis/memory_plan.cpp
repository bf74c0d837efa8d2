#include "analysis/memory_plan.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include "errors.hpp"

namespace zmap {

namespace {

// The library's blocks of cells sum this many bytes per individual and per
// variable on each thread (zna_map's own account, in the header).
constexpr std::size_t kBlockBytes = 128;
// A permutation worker's tile at most: its operators (8 MiB), a chunk of
// permuted observations (2 MiB) and the kept statistics (16 MiB).
constexpr std::size_t kTestOperatorBytes = std::size_t{8} << 20;
constexpr std::size_t kTestChunkBytes = std::size_t{2} << 20;
constexpr std::size_t kTestKeptBytes = std::size_t{16} << 20;
constexpr long long kTestBatch = 32768;

std::size_t page_bytes() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

// Fields of /proc/self/statm, in pages: 0 the address space, 1 resident.
std::size_t statm_pages(int field) {
  std::ifstream in("/proc/self/statm");
  std::size_t value = 0;
  for (int f = 0; f <= field && in >> value; ++f) {
  }
  return in ? value : 0;
}

// A number from a file that holds one ("max" and anything else: none).
std::optional<std::size_t> number_in(const std::string& path) {
  std::ifstream in(path);
  std::size_t value = 0;
  if (in >> value) return value;
  return std::nullopt;
}

// The value of `key` in a "key value" file such as memory.stat.
std::optional<std::size_t> keyed_number(const std::string& path, const std::string& key) {
  std::ifstream in(path);
  std::string name;
  std::size_t value = 0;
  while (in >> name >> value) {
    if (name == key) return value;
  }
  return std::nullopt;
}

std::optional<std::size_t> mem_available() {
  std::ifstream in("/proc/meminfo");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    std::size_t kib = 0;
    if (fields >> name >> kib && name == "MemAvailable:") return kib * 1024;
  }
  return std::nullopt;
}

// The room under the tightest memory limit of this process's control group
// and its parents (cgroup v2; v1's memory controller as a fallback): the
// limit less what the group uses, its page cache that can be dropped aside.
std::optional<std::size_t> control_group_room() {
  std::ifstream in("/proc/self/cgroup");
  std::string line, path;
  while (std::getline(in, line)) {
    if (line.rfind("0::", 0) == 0) path = line.substr(3);
  }
  std::optional<std::size_t> room;
  const auto consider = [&room](std::optional<std::size_t> limit, std::optional<std::size_t> used,
                                std::optional<std::size_t> cache) {
    if (!limit || !used) return;
    const std::size_t in_use = *used - std::min(*used, cache.value_or(0));
    const std::size_t left = *limit > in_use ? *limit - in_use : 0;
    room = room ? std::min(*room, left) : left;
  };
  for (std::string group = path; !path.empty();) {
    const std::string dir = "/sys/fs/cgroup" + (group == "/" ? std::string() : group);
    consider(number_in(dir + "/memory.max"), number_in(dir + "/memory.current"),
             keyed_number(dir + "/memory.stat", "inactive_file"));
    if (group == "/" || group.empty()) break;
    const std::size_t slash = group.rfind('/');
    group = slash == 0 ? "/" : group.substr(0, slash);
  }
  // cgroup v1 reports an unlimited group as a huge limit, which is no room.
  const std::string v1 = "/sys/fs/cgroup/memory";
  const std::optional<std::size_t> limit = number_in(v1 + "/memory.limit_in_bytes");
  if (limit && *limit < (std::size_t{1} << 60)) {
    consider(limit, number_in(v1 + "/memory.usage_in_bytes"),
             keyed_number(v1 + "/memory.stat", "total_inactive_file"));
  }
  return room;
}

// The room under the address-space limit (ulimit -v), if there is one.
std::optional<std::size_t> address_space_room() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  const std::size_t used = statm_pages(0) * page_bytes();
  const auto cap = static_cast<std::size_t>(limit.rlim_cur);
  return cap > used ? cap - used : 0;
}

std::size_t saturating_product(std::size_t a, std::size_t b) {
  return b != 0 && a > std::numeric_limits<std::size_t>::max() / b
             ? std::numeric_limits<std::size_t>::max()
             : a * b;
}

std::size_t saturating_sum(std::size_t a, std::size_t b) {
  return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max()
                                                         : a + b;
}

}  // namespace

std::size_t resident_bytes() { return statm_pages(1) * page_bytes(); }

std::size_t peak_resident_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::size_t>(usage.ru_maxrss) * 1024u;  // kilobytes on Linux
}

std::size_t MemoryPlan::peak() const {
  std::size_t total = held;
  for (const MemoryPart& p : lasting) total = saturating_sum(total, p.bytes);
  std::size_t passing_most = 0;
  for (const MemoryPart& p : passing) passing_most = std::max(passing_most, p.bytes);
  return std::max(peak_so_far, saturating_sum(total, passing_most));
}

const MemoryPart* MemoryPlan::largest() const {
  const MemoryPart* most = nullptr;
  for (const std::vector<MemoryPart>* parts : {&lasting, &passing}) {
    for (const MemoryPart& p : *parts) {
      if (most == nullptr || p.bytes > most->bytes) most = &p;
    }
  }
  return most;
}

MemoryPlan plan_from_here() {
  MemoryPlan plan;
  plan.held = resident_bytes();
  plan.peak_so_far = peak_resident_bytes();
  return plan;
}

void plan_computing(const AnalysisInputs& in, const Analysis& a, long long permutations,
                    unsigned threads, MemoryPlan& plan) {
  const Samples& s = in.samples;
  const std::size_t cells = in.grid.cells();
  const auto admitted = static_cast<std::size_t>(std::count(in.mask.begin(), in.mask.end(), 1.0));
  const std::size_t surfaces = !a.systemic && a.kind == Kind::dominant ? 2 : 1;
  // Per cell of each surface a magnitude, an angle and a status; the first
  // also holds the support measures and the test's p, p_fwer and q.
  std::size_t per_cell = surfaces * (2 * sizeof(double) + sizeof(int));
  if (a.support_surfaces) per_cell += 3 * sizeof(double);
  if (permutations > 0) per_cell += 3 * sizeof(double);
  plan.lasting.push_back({"the surfaces of the " + std::to_string(cells) + " grid cells",
                          saturating_product(per_cell, cells),
                          "a coarser grid (--cells, --step) or fewer outputs per cell"});

  // The library's compact copy of the data (8 bytes per trait value, about
  // 2 per allele copy or dominant score), each thread's blocks, the
  // statuses it hands back.
  const auto n = static_cast<std::size_t>(s.n_ind);
  const auto columns = static_cast<std::size_t>(s.n_col);
  const std::size_t per_value = s.kind == Kind::quantitative ? sizeof(double) : 2;
  const std::size_t workers = std::max(1u, threads);
  std::size_t library = saturating_product(per_value, saturating_product(n, columns));
  library = saturating_sum(
      library,
      saturating_product(workers, kBlockBytes * (n + static_cast<std::size_t>(s.variables()))));
  library = saturating_sum(library, sizeof(std::int32_t) * cells);
  std::string lowered_by = s.kind == Kind::quantitative
                               ? "fewer traits (--columns)"
                               : "fewer loci (--columns, or --min-maf and --max-missing)";
  if (permutations > 0) {
    // Each worker's tile of the test and ten numbers per tested cell.
    const std::size_t test_workers = std::min(workers, std::max<std::size_t>(1, admitted / 8));
    const std::size_t tile = (admitted + test_workers - 1) / test_workers;
    const auto batch = static_cast<std::size_t>(std::min(permutations, kTestBatch));
    const std::size_t operators = std::min(kTestOperatorBytes, 2 * sizeof(double) * n * tile);
    const std::size_t kept =
        permutations <= kTestBatch ? std::min(kTestKeptBytes, sizeof(double) * tile * batch) : 0;
    const std::size_t worker = operators + kTestChunkBytes + kept + sizeof(double) * batch;
    library = saturating_sum(library, saturating_product(test_workers, worker));
    library = saturating_sum(library, 10 * sizeof(double) * admitted);
    lowered_by = "fewer --threads, or " + lowered_by;
  }
  plan.passing.push_back({"the analysis library's working memory", library, lowered_by});
}

void plan_genotypes(std::size_t individuals, std::size_t sites, MemoryPlan& plan) {
  const std::size_t codes = saturating_product(2 * sizeof(double), individuals);
  const std::string size =
      std::to_string(individuals) + " individuals at " + std::to_string(sites) + " sites";
  const std::string fewer = "fewer sites (a smaller file, or --min-maf and --max-missing)";
  plan.lasting.push_back({"the genotypes of " + size, saturating_product(codes, sites), fewer});
  // The matrix grows by doubling as sites are read: up to half as much again.
  plan.passing.push_back(
      {"the genotypes' growth while they are read", saturating_product(codes / 2, sites), fewer});
}

std::optional<AvailableMemory> available_memory() {
  std::optional<AvailableMemory> least;
  const auto consider = [&least](std::optional<std::size_t> bytes, const char* source) {
    if (bytes && (!least || *bytes < least->bytes)) least = AvailableMemory{*bytes, source};
  };
  consider(mem_available(), "MemAvailable");
  consider(control_group_room(), "the room under the control group's memory limit");
  consider(address_space_room(), "the room under ulimit -v");
  return least;
}

void admit(const MemoryPlan& plan) {
  const std::optional<AvailableMemory> available = available_memory();
  if (!available) return;
  const std::size_t peak = plan.peak();
  const std::size_t more = peak > plan.held ? peak - plan.held : 0;
  if (more <= available->bytes) return;
  const MemoryPart* largest = plan.largest();
  std::string message = "the run needs about " + bytes_text(peak) + " at its peak, " +
                        bytes_text(more) + " more than it holds now, but the machine has " +
                        bytes_text(available->bytes) + " available (" + available->source + ")";
  if (largest != nullptr) {
    message += "; the largest part is " + largest->what + " (" + bytes_text(largest->bytes) +
               "): lower it with " + largest->lowered_by;
  }
  throw Failure(ExitCode::memory, message);
}

std::string bytes_text(std::size_t bytes) {
  char buffer[64];
  const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
  if (mib < 1024.0) {
    std::snprintf(buffer, sizeof buffer, "%.1f MiB", mib);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.2f GiB", mib / 1024.0);
  }
  return buffer;
}

}  // namespace zmap
