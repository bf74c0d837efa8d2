#include "analysis/analysis.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#include "errors.hpp"
#include "zonaris_analysis.h"

namespace zmap {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::string file_safe(const std::string& s) {
  std::string out;
  for (const char c : s) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '_' || c == '-';
    out.push_back(keep ? c : '_');
  }
  return out;
}

Surface blank(const Grid& grid, std::string name, std::string description, std::string label,
              bool doubled) {
  Surface s;
  s.name = std::move(name);
  s.description = std::move(description);
  s.value_label = std::move(label);
  s.doubled_angle = doubled;
  s.magnitude.assign(grid.cells(), nan);
  s.angle.assign(grid.cells(), nan);
  s.status.assign(grid.cells(), status_masked);
  return s;
}

}  // namespace

std::vector<Surface> prepare_surfaces(const AnalysisInputs& in, const Analysis& a) {
  const Samples& s = in.samples;
  const std::string suffix = a.distance_based ? ", distance-based" : "";
  std::vector<Surface> out;
  if (a.systemic) {
    out.push_back(blank(in.grid, "systemic", std::string("systemic, ") + kind_name(a.kind) + suffix,
                        "systemic value", false));
    return out;
  }
  const std::string name = s.variable_names[static_cast<std::size_t>(a.variable - 1)];
  switch (a.kind) {
    case Kind::quantitative:
      out.push_back(blank(in.grid, "trait-" + file_safe(name), "trait " + name + suffix,
                          "gradient magnitude", true));
      break;
    case Kind::codominant: {
      const Locus& locus = s.loci[static_cast<std::size_t>(a.variable - 1)];
      const std::string label =
          locus.labels[static_cast<std::size_t>(a.allele_code - locus.first_code)];
      out.push_back(blank(in.grid, "locus-" + file_safe(name) + "-allele-" + file_safe(label),
                          "locus " + name + ", allele " + label + suffix, "gradient magnitude",
                          true));
      break;
    }
    case Kind::dominant:
      out.push_back(blank(in.grid, "locus-" + file_safe(name) + "-present",
                          "locus " + name + ", band present" + suffix, "gradient magnitude", true));
      out.push_back(blank(in.grid, "locus-" + file_safe(name) + "-absent",
                          "locus " + name + ", band absent" + suffix, "gradient magnitude", true));
      break;
  }
  return out;
}

namespace {

zna_samples library_samples(const Samples& s) {
  zna_samples z;
  zna_samples_defaults(&z);
  z.kind = s.kind == Kind::quantitative ? ZNA_QUANTITATIVE
           : s.kind == Kind::dominant   ? ZNA_DOMINANT
                                        : ZNA_CODOMINANT;
  z.n_ind = s.n_ind;
  z.n_col = s.n_col;
  z.coords = s.coords.data();
  z.data = s.data.data();
  z.n_alleles = s.kind == Kind::codominant ? s.n_alleles.data() : nullptr;
  // The readers code a missing observation as -1 and have refused every
  // real -1 unless --minus-one-as-missing was given.
  z.minus_one_as_missing = 1;
  return z;
}

int report_progress(void* user, long long done, long long total) {
  const auto& progress = *static_cast<const std::function<void(std::size_t, std::size_t)>*>(user);
  progress(static_cast<std::size_t>(done), static_cast<std::size_t>(total));
  return 1;
}

[[noreturn]] void library_failure(int status, const zna_error& error) {
  if (status == ZNA_ERR_NOMEM) throw std::bad_alloc();
  const std::string what = error.message[0] != '\0' ? error.message : zna_status_message(status);
  if (status == ZNA_ERR_DATA) input_error("the analysis library refused the samples: " + what);
  throw Failure(ExitCode::internal, "the analysis library failed: " + what);
}

}  // namespace

std::vector<Surface> compute(const AnalysisInputs& in, const Analysis& a, int tile_side,
                             unsigned threads,
                             const std::function<void(std::size_t, std::size_t)>& progress) {
  std::vector<Surface> out = prepare_surfaces(in, a);
  const std::size_t cells = in.grid.cells();
  const zna_samples samples = library_samples(in.samples);

  zna_grid grid;
  zna_grid_defaults(&grid);
  grid.n_x = in.grid.n_x();
  grid.n_y = in.grid.n_y();
  grid.grid_x = in.grid.x.data();
  grid.grid_y = in.grid.y.data();
  grid.mask = in.mask.data();

  zna_support_thresholds thresholds;
  zna_support_thresholds_defaults(&thresholds);
  thresholds.min_sites_eff = a.support.sites;
  thresholds.min_rcond = a.support.rcond;
  thresholds.min_n_eff = a.support.n_eff;

  zna_map_options options;
  zna_map_options_defaults(&options);
  options.analysis = a.systemic ? ZNA_SYSTEMIC : ZNA_VARIABLE;
  options.variable = a.variable;
  options.allele = a.allele_code;
  options.bandwidth = a.bandwidth;
  options.dist = a.distance_based ? in.dist->data() : nullptr;
  options.distance_scale = a.distance_scale;
  options.support = &thresholds;

  zna_run_options run;
  zna_run_options_defaults(&run);
  run.threads = static_cast<int>(threads);
  run.tile_cells = tile_side * tile_side;  // 0: automatic
  run.progress = report_progress;
  run.progress_user = const_cast<void*>(static_cast<const void*>(&progress));

  std::vector<std::int32_t> status(cells);
  zna_surfaces surfaces;
  zna_surfaces_defaults(&surfaces);
  surfaces.magnitude = out[0].magnitude.data();
  surfaces.angle = out[0].angle.data();
  surfaces.status = status.data();
  const bool band_absent = out.size() == 2;  // one dominant locus
  if (band_absent) {
    surfaces.magnitude_absent = out[1].magnitude.data();
    surfaces.angle_absent = out[1].angle.data();
  }
  if (a.support_surfaces) {
    out[0].n_eff.resize(cells);
    out[0].sites_eff.resize(cells);
    out[0].rcond.resize(cells);
    surfaces.n_eff = out[0].n_eff.data();
    surfaces.sites_eff = out[0].sites_eff.data();
    surfaces.rcond = out[0].rcond.data();
  }
  zna_error error{};
  const int result = zna_map(&samples, &grid, &options, &run, &surfaces, &error);
  if (result != ZNA_OK) library_failure(result, error);
  for (Surface& s : out) {
    s.status.assign(status.begin(), status.end());
    if (a.support_surfaces && &s != &out[0]) {
      s.n_eff = out[0].n_eff;
      s.sites_eff = out[0].sites_eff;
      s.rcond = out[0].rcond;
    }
  }
  return out;
}

}  // namespace zmap
