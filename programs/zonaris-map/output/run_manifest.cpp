/*
 * Turns the record of a run into the text of run.json and reads such a text back far enough to
 * learn which files an earlier run wrote. manifest_json walks the record once, handing one
 * JsonWriter to the helpers, each of which writes exactly one value after its caller has written
 * the key. Keys therefore appear in the order of the calls. read_previous_run looks at three
 * members, program, format_version and files, so their names and types must stay the same on both
 * sides. Nothing here touches the disk or keeps state between calls.
 */
#include "output/run_manifest.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iterator>

#include "output/json.hpp"

namespace zmap {

// The member name for a cell status in the manifest. Negative codes carry the number of the stage:
// -3 gives "failed_stage_3". A code without a name of its own still gets a distinct key, so 7
// gives "status_7" and is not lost.
std::string status_key(int status) {
  switch (status) {
    case 0: return "value";
    case 1: return "outside_mask";
    case 2: return "unsupported";
    case 3: return "not_finite";
    default: break;
  }
  if (status < 0) return "failed_stage_" + std::to_string(-status);
  return "status_" + std::to_string(status);
}

namespace {

// Every known code is listed even at zero, so that readers find the same
// members in every manifest; the order is the precedence of the statuses.
constexpr int listed_statuses[] = {0, 1, -1, -2, -3, -4, -5, -6, 2, 3};

// The JSON shape depends on how many values were given: a flag is true, a single value stands
// bare, and anything else becomes an array. A parameter that is no flag and has no values is thus
// written as [], and a reader must accept both a bare value and an array under the same name.
void write_parameters(JsonWriter& w, const std::vector<GivenParameter>& parameters) {
  w.begin_object();
  for (const GivenParameter& p : parameters) {
    w.key(p.name);
    if (p.flag) {
      w.value(true);
    } else if (p.values.size() == 1) {
      w.value(p.values.front());
    } else {
      w.begin_array();
      for (const auto& v : p.values) w.value(v);
      w.end_array();
    }
  }
  w.end_object();
}

// Writes null rather than leaving the member out: the caller has already written the key, which
// needs a value after it.
void write_optional(JsonWriter& w, const std::optional<std::string>& text) {
  if (text) {
    w.value(*text);
  } else {
    w.null();
  }
}

// The adaptive kernel's surfaces are the analysis library's: the core's
// entry points have no such kernel, so the record says so.
constexpr const char* adaptive_surfaces =
    "the analysis library's adaptive kernel (the core's per-cell code with each cell's own "
    "bandwidth), not the core's 22 entry points";

// Serves both the bandwidth and the neighbours member; `adaptive` marks the latter and adds its
// "surfaces" text. Without a record the whole member is null, not an object of nulls.
void write_bandwidth(JsonWriter& w, const std::optional<BandwidthRecord>& b, bool adaptive) {
  if (!b) {
    w.null();
    return;
  }
  w.begin_object();
  w.key("value");
  w.value(b->value);
  w.key("criterion");
  w.value(b->criterion);
  w.key("leave_out");
  write_optional(w, b->leave_out);
  w.key("warning");
  write_optional(w, b->warning);
  if (adaptive) {
    w.key("surfaces");
    w.value(adaptive_surfaces);
  }
  w.end_object();
}

// The objects' global statistics; `overlap` lists the --compare rows, none yet.
void write_boundaries(JsonWriter& w, const BoundariesRecord& b) {
  w.begin_object();
  w.key("cluster_z");
  w.value(b.cluster_z);
  w.key("objects");
  w.value(static_cast<std::int64_t>(b.objects));
  w.key("singletons");
  w.value(static_cast<std::int64_t>(b.singletons));
  w.key("largest_mass");
  w.value(b.largest_mass);
  w.key("largest_mass_p");
  w.value(b.largest_mass_p);
  w.key("longest_length");
  w.value(b.longest_length);
  w.key("overlap");
  w.begin_array();
  w.end_array();
  w.end_object();
}

// Null when the run had no permutations. The generator is written twice from the same field, once
// at the top and once inside "null", so the two always agree.
void write_permutations(JsonWriter& w, const std::optional<PermutationRecord>& p) {
  if (!p) {
    w.null();
    return;
  }
  w.begin_object();
  w.key("m");
  w.value(static_cast<std::int64_t>(p->m));
  w.key("seed");
  // Written as unsigned, unlike the counts around it, whose cast to a signed 64-bit integer could
  // not hold values from 2^63 up.
  w.unsigned_value(p->seed);
  w.key("strata");
  write_optional(w, p->strata);
  w.key("generator");
  w.value(p->generator);
  w.key("null");
  w.begin_object();
  w.key("name");
  w.value(p->null);
  w.key("generator");
  w.value(p->generator);
  w.key("blocks");
  // Zero means that there is no block count to report and becomes null, so that a reader doesn't
  // take it for a measured 0; block_bp below follows the same rule.
  if (p->blocks > 0) {
    w.value(static_cast<std::int64_t>(p->blocks));
  } else {
    w.null();
  }
  w.key("block_bp");
  if (p->block_bp > 0) {
    w.value(static_cast<std::int64_t>(p->block_bp));
  } else {
    w.null();
  }
  w.end_object();
  w.key("global_p");
  w.value(p->global_p);
  w.key("alpha");
  w.value(p->alpha);
  w.key("tested_cells");
  w.value(static_cast<std::int64_t>(p->tested_cells));
  w.key("observed_maximum");
  w.value(p->observed_maximum);
  w.key("cells_q_below_alpha");
  w.value(static_cast<std::int64_t>(p->q_cells));
  w.key("monte_carlo");
  if (!p->monte_carlo) {
    w.null();
  } else {
    const MonteCarloRecord& mc = *p->monte_carlo;
    w.begin_object();
    w.key("se_at_alpha");
    w.value(mc.se_at_alpha);
    w.key("cells_near_alpha");
    w.value(static_cast<std::int64_t>(mc.near_alpha));
    w.key("significant_cells");
    w.value(static_cast<std::int64_t>(mc.significant));
    w.key("share_significant");
    w.value(mc.share());
    w.key("share_se");
    if (mc.share_se) {
      w.value(*mc.share_se);
    } else {
      w.null();
    }
    w.key("jackknife_groups");
    w.value(static_cast<std::int64_t>(mc.groups));
    w.end_object();
  }
  w.end_object();
}

// Two passes per surface: first the listed codes in their fixed order, then whatever other codes
// occurred. Cells of {0: 90, -2: 4, 7: 1} give "value" 90, "failed_stage_2" 4, zero for the other
// listed codes, and "status_7" 1 at the end.
void write_status_counts(JsonWriter& w, const std::vector<StatusCounts>& counts) {
  w.begin_object();
  for (const StatusCounts& s : counts) {
    w.key(s.surface);
    w.begin_object();
    for (const int code : listed_statuses) {
      const auto found = s.cells.find(code);
      w.key(status_key(code));
      w.value(static_cast<std::int64_t>(found == s.cells.end() ? 0 : found->second));
    }
    for (const auto& [code, cells] : s.cells) {
      // Listed codes were written by the first pass; without this skip their keys would appear
      // twice in the object.
      if (std::find(std::begin(listed_statuses), std::end(listed_statuses), code) !=
          std::end(listed_statuses)) {
        continue;
      }
      w.key(status_key(code));
      w.value(static_cast<std::int64_t>(cells));
    }
    w.end_object();
  }
  w.end_object();
}

void write_coordinates(JsonWriter& w, const CoordinatesRecord& c) {
  w.begin_object();
  w.key("method");
  w.value(c.method);
  w.key("crs");
  write_optional(w, c.crs);
  w.key("definition");
  write_optional(w, c.definition);
  w.key("slope_unit");
  write_optional(w, c.slope_unit);
  w.end_object();
}

}  // namespace

// The files array is copied from `m` as it stands, so the caller must have set it before this
// call.
std::string manifest_json(const RunManifest& m) {
  JsonWriter w;
  w.begin_object();
  w.key("format_version");
  w.value(static_cast<std::int64_t>(manifest_format_version));
  w.key("program");
  // The same constant that read_previous_run compares with; a manifest with another value here
  // would be refused by the next run.
  w.value(manifest_program);
  w.key("program_version");
  w.value(m.program_version);
  w.key("parameters");
  write_parameters(w, m.parameters);
  w.key("bandwidth");
  write_bandwidth(w, m.bandwidth, false);
  w.key("neighbours");
  write_bandwidth(w, m.neighbours, true);
  w.key("coordinates");
  write_coordinates(w, m.coordinates);
  w.key("files");
  w.begin_array();
  for (const auto& f : m.files) w.value(f);
  w.end_array();
  w.key("status_counts");
  write_status_counts(w, m.status_counts);
  w.key("permutations");
  write_permutations(w, m.permutations);
  if (m.boundaries) {  // only a test has objects: a map's run.json is as it was
    w.key("boundaries");
    write_boundaries(w, *m.boundaries);
  }
  w.key("execution");
  w.begin_object();
  w.key("threads");
  w.value(static_cast<std::int64_t>(m.execution.threads));
  w.key("processes");
  w.value(static_cast<std::int64_t>(m.execution.processes));
  w.key("passes");
  w.value(static_cast<std::int64_t>(m.execution.passes));
  w.key("start");
  w.value(m.execution.start);
  w.key("end");
  w.value(m.execution.end);
  w.key("units");
  w.begin_object();
  // One array per job, its numbers kept in the order of the record, since position is all that
  // tells the entries apart.
  for (const auto& [job, by_rank] : m.execution.units) {
    w.key(job);
    w.begin_array();
    for (const long long n : by_rank) w.value(static_cast<std::int64_t>(n));
    w.end_array();
  }
  w.end_object();
  w.key("seconds");
  w.begin_object();
  for (const auto& [stage, seconds] : m.execution.seconds) {
    w.key(stage);
    // Rounded to milliseconds: 1.23456 becomes 1234.56, then 1235, then 1.235. A stage under half
    // a millisecond shows as 0.
    w.value(std::round(seconds * 1000.0) / 1000.0);
  }
  w.end_object();
  w.end_object();
  w.end_object();
  return w.finish();
}

// Checks from the general to the particular and stops at the first failure, with `problem` worded
// to follow a mention of the file. Callers must look at `ours` before using `files`: a bad entry
// late in the list returns with the earlier names already stored. The names are taken as written,
// with no check here that they are plain file names.
PreviousRun read_previous_run(std::string_view text) {
  PreviousRun previous;
  const auto document = parse_json(text);
  if (!document) {
    previous.problem = "it is not well-formed JSON";
    return previous;
  }
  const JsonValue* program = document->find("program");
  // Tested before the version, so that another program's JSON is reported as foreign and not as an
  // unreadable version.
  if (!program || program->type != JsonValue::Type::string || program->string != manifest_program) {
    previous.problem = "it was not written by zonaris-map";
    return previous;
  }
  const JsonValue* version = document->find("format_version");
  // Exact equality: older and newer formats are refused alike, so raising the constant makes
  // existing manifests unreadable here.
  if (!version || version->type != JsonValue::Type::number ||
      version->number != manifest_format_version) {
    previous.problem = "it has a format_version this zonaris-map does not read";
    return previous;
  }
  const JsonValue* files = document->find("files");
  if (!files || files->type != JsonValue::Type::array) {
    previous.problem = "it has no list of files";
    return previous;
  }
  for (const JsonValue& f : files->items) {
    if (f.type != JsonValue::Type::string) {
      previous.problem = "its list of files holds something other than names";
      return previous;
    }
    previous.files.push_back(f.string);
  }
  // Set last, once every entry has proved to be a string. An empty list of files passes too.
  previous.ours = true;
  return previous;
}

// UTC in whole seconds. gmtime_r fills a local struct, so concurrent calls share no buffer; with a
// four-digit year the text takes 20 characters and its terminator, well within the 32.
std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

}  // namespace zmap
