#include "analysis/memory_plan.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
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

// The control group of this process in each hierarchy that limits memory:
// cgroup v2 ("0::/path") and v1's memory controller ("N:...memory...:/path").
struct ControlGroup {
  std::string dir;  // the group's folder under the hierarchy's mount
  bool v2 = false;
};

std::vector<ControlGroup> memory_groups() {
  std::vector<ControlGroup> groups;
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (controllers.empty()) {
      for (const char* mount : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"})
        groups.push_back({mount + path, true});
    } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
      groups.push_back({"/sys/fs/cgroup/memory" + path, false});
    }
  }
  return groups;
}

// Calls each(limit, in_use) for every memory limit of this process's control
// group and its parents: in use is what the group uses less its page cache
// that can be dropped. v1 reports no limit as a huge one.
template <class Each>
void each_control_group_limit(const Each& each) {
  for (const ControlGroup& g : memory_groups()) {
    for (std::string dir = g.dir;;) {
      const std::optional<std::size_t> limit =
          number_in(dir + (g.v2 ? "/memory.max" : "/memory.limit_in_bytes"));
      const std::optional<std::size_t> used =
          number_in(dir + (g.v2 ? "/memory.current" : "/memory.usage_in_bytes"));
      if (limit && used && *limit < (std::size_t{1} << 60)) {
        const std::size_t cache =
            keyed_number(dir + "/memory.stat", g.v2 ? "inactive_file" : "total_inactive_file")
                .value_or(0);
        each(*limit, *used - std::min(*used, cache));
      }
      const std::size_t slash = dir.rfind('/');
      if (slash == std::string::npos || dir.size() <= std::string("/sys/fs/cgroup/").size() ||
          slash < std::string("/sys/fs/cgroup").size()) {
        break;
      }
      dir.resize(slash);
    }
  }
}

// The room under the tightest memory limit of the control groups.
std::optional<std::size_t> control_group_room() {
  std::optional<std::size_t> room;
  each_control_group_limit([&room](std::size_t limit, std::size_t in_use) {
    const std::size_t left = limit > in_use ? limit - in_use : 0;
    room = room ? std::min(*room, left) : left;
  });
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

void plan_computing(const AnalysisInputs& in, const Analysis& a, const PermutationOptions& test,
                    unsigned threads, MemoryPlan& plan) {
  const long long permutations = test.permutations;
  const Samples& s = in.samples;
  const std::size_t cells = in.grid.cells();
  const auto admitted = static_cast<std::size_t>(std::count(in.mask.begin(), in.mask.end(), 1.0));
  const std::size_t surfaces = !a.systemic && a.kind == ZNA_DOMINANT ? 2 : 1;
  // Per cell of each surface a magnitude, an angle, a noise-scaled magnitude
  // and a status; the first also holds the support measures and the test's
  // p, p_fwer, q and z.
  std::size_t per_cell = surfaces * (3 * sizeof(double) + sizeof(int));
  if (a.support_surfaces) per_cell += 3 * sizeof(double);
  if (permutations > 0) per_cell += 4 * sizeof(double);
  plan.lasting.push_back({"the surfaces of the " + std::to_string(cells) + " grid cells",
                          saturating_product(per_cell, cells),
                          "a coarser grid (--cells, --step) or fewer outputs per cell"});

  // The library's compact copy of the data (8 bytes per trait value, about
  // 2 per allele copy or dominant score), each thread's blocks, the
  // statuses it hands back.
  const auto n = static_cast<std::size_t>(s.n_ind);
  const auto columns = static_cast<std::size_t>(s.n_col);
  const std::size_t per_value = s.kind == ZNA_QUANTITATIVE ? sizeof(double) : 2;
  const std::size_t workers = std::max(1u, threads);
  std::size_t library = saturating_product(per_value, saturating_product(n, columns));
  if (const std::optional<zna_map_passes> lists = carrier_lists(s, a, 0)) {
    // A codominant systemic map's lists, as the library counts them.
    library = lists->total_bytes;
    plan.carrier_lists = lists->total_bytes;
  }
  library = saturating_sum(
      library,
      saturating_product(workers, kBlockBytes * (n + static_cast<std::size_t>(s.variables()))));
  library = saturating_sum(library, sizeof(std::int32_t) * cells);
  std::string lowered_by = s.kind == ZNA_QUANTITATIVE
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
    // The boundary objects' record of a batch: a bit per tested cell and
    // permutation (the z of the raised cells besides, which few are).
    library = saturating_sum(library, saturating_product(batch, (admitted + 63) / 64 * 8));
    lowered_by = "fewer --threads, or " + lowered_by;
  }
  if (permutations > 0 && test.null == NullModel::concordance) {
    // Each variable's gradient and noise and each locus's scale at every
    // tested cell, and a cell index per grid cell, for the whole test.
    const auto blocks = static_cast<std::size_t>(null_blocks(test, s));
    const auto loci = static_cast<std::size_t>(s.variables());
    std::size_t variables = loci;
    if (!s.n_alleles.empty()) {
      variables = 0;
      for (const int alleles : s.n_alleles) variables += static_cast<std::size_t>(alleles);
    } else if (s.kind == ZNA_DOMINANT) {
      variables = 2 * loci;
    }
    plan.lasting.push_back(
        {"the concordance null's maps of " + std::to_string(loci) + " loci in " +
             std::to_string(blocks) + " blocks",
         saturating_sum(
             saturating_product(sizeof(double), saturating_product(2 * variables + loci, admitted)),
             sizeof(std::int32_t) * cells),
         "fewer blocks (linked loci in one block: --null-block-bp, or --thin-bp), a coarser grid, "
         "or --null free"});
  }
  plan.library_part = plan.passing.size();
  plan.passing.push_back({"the analysis library's working memory", library, lowered_by});
}

std::optional<zna_map_passes> carrier_lists(const Samples& s, const Analysis& a,
                                            std::size_t memory_bytes) {
  if (s.kind != ZNA_CODOMINANT || !a.systemic || s.n_alleles.empty()) return std::nullopt;
  zna_map_passes passes{sizeof passes, 0, 0, 0};
  zna_error error{};
  const int status =
      zna_map_passes_of(s.n_ind, s.n_alleles.data(), static_cast<long long>(s.n_alleles.size()),
                        memory_bytes, &passes, &error);
  if (status != ZNA_OK) return std::nullopt;
  return passes;
}

std::size_t fit_carrier_lists(const Samples& s, const Analysis& a, std::size_t memory,
                              MemoryPlan& plan) {
  if (plan.carrier_lists == 0 || memory == 0) return 0;
  MemoryPart& library = plan.passing[plan.library_part];
  // What the run holds beside the lists while the library maps.
  std::size_t beside = plan.held;
  for (const MemoryPart& p : plan.lasting) beside = saturating_sum(beside, p.bytes);
  beside = saturating_sum(beside, library.bytes - plan.carrier_lists);
  const std::size_t room = memory > beside ? memory - beside : 0;
  // No room at all would read as no limit.
  const std::optional<zna_map_passes> passes = room > 0 ? carrier_lists(s, a, room) : std::nullopt;
  if (!passes) {
    // Below one locus's lists: the most alleles make the largest.
    const auto most = std::max_element(s.n_alleles.begin(), s.n_alleles.end());
    zna_map_passes one{sizeof one, 0, 0, 0};
    zna_error error{};
    zna_map_passes_of(s.n_ind, &*most, 1, 0, &one, &error);
    throw Failure(ExitCode::memory,
                  "--memory " + bytes_text(memory) + " leaves " + bytes_text(room) +
                      " for the carrier lists of the loci beside the rest of the run (" +
                      bytes_text(beside) + "), less than one locus's " +
                      std::to_string(one.total_bytes) + " bytes: give --memory at least " +
                      bytes_text(saturating_sum(beside, one.total_bytes)));
  }
  plan.passes = passes->passes;
  plan.one_pass_bytes = saturating_sum(beside, plan.carrier_lists);
  library.bytes = library.bytes - plan.carrier_lists + passes->largest_bytes;
  plan.carrier_lists = passes->largest_bytes;
  plan.all_carrier_lists = passes->total_bytes;
  return room;
}

void require_one_pass(const char* what, const MemoryPlan& plan) {
  if (plan.passes <= 1) return;
  throw Failure(ExitCode::memory,
                std::string(what) + " holds the carrier lists of every locus at once, which need " +
                    "--memory of at least " + bytes_text(plan.one_pass_bytes) + " (" +
                    bytes_text(plan.all_carrier_lists) + " of lists beside the rest of the run); " +
                    "only the map runs in passes over blocks of loci");
}

void require_lists_fit(const char* what, const Samples& s, const Analysis& a, std::size_t memory) {
  const std::optional<zna_map_passes> lists = carrier_lists(s, a, 0);
  if (!lists) return;
  const std::size_t needed = saturating_sum(resident_bytes(), lists->total_bytes);
  if (needed <= memory) return;
  throw Failure(ExitCode::memory,
                std::string(what) + " holds the carrier lists of every locus at once (" +
                    bytes_text(lists->total_bytes) + "), which need --memory of at least " +
                    bytes_text(needed) + ", not " + bytes_text(memory) +
                    "; only the map runs in passes over blocks of loci");
}

std::size_t default_memory(int processes) {
  std::size_t least =
      saturating_product(static_cast<std::size_t>(sysconf(_SC_PHYS_PAGES)), page_bytes());
  each_control_group_limit(
      [&least](std::size_t limit, std::size_t) { least = std::min(least, limit); });
  return least / 2 / static_cast<std::size_t>(std::max(1, processes));
}

void plan_genotypes(std::size_t individuals, std::size_t sites, MemoryPlan& plan) {
  // A byte per allele copy (GenotypeCodes).
  const std::size_t codes = saturating_product(2 * sizeof(std::uint8_t), individuals);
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
