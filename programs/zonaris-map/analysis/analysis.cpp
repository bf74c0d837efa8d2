/*
 * Turns an Analysis into labelled surfaces and has the analysis library fill them. label_surfaces
 * decides how many surfaces there are, prepare_surfaces gives each one cell vectors of the grid's
 * size, and compute passes them to zna_map through a LibraryCall, whose finish() comes last. A
 * systemic analysis or a single trait or allele yields one surface, a single dominant locus two.
 */
#include "analysis/analysis.hpp"

#include <limits>

#include "analysis/library_call.hpp"
#include "grid/library_grid.hpp"

namespace zmap {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

Surface labelled(std::string name, std::string description, std::string label, bool doubled) {
  Surface s;
  s.name = std::move(name);
  s.description = std::move(description);
  s.value_label = std::move(label);
  s.doubled_angle = doubled;
  return s;
}

}  // namespace

std::vector<Surface> label_surfaces(const Samples& s, const Analysis& a) {
  const std::string suffix = a.distance_based ? ", distance-based" : "";
  std::vector<Surface> out;
  if (a.systemic) {
    out.push_back(labelled(layer_name(ZNA_LAYER_SYSTEMIC),
                           std::string("systemic, ") + kind_name(a.kind) + suffix, "systemic value",
                           false));
    return out;
  }
  // The systemic case has to return before this: `variable` is 1-based and defaults to 0, which
  // would wrap to a huge index here.
  const std::string name = s.variable_names[static_cast<std::size_t>(a.variable - 1)];
  switch (a.kind) {
    case ZNA_QUANTITATIVE:
      out.push_back(labelled(layer_name(ZNA_LAYER_TRAIT, name), "trait " + name + suffix,
                             "gradient magnitude", true));
      break;
    case ZNA_CODOMINANT: {
      const Locus& locus = s.loci[static_cast<std::size_t>(a.variable - 1)];
      // Allele codes run on from the locus's first_code, so with first_code 5 the code 7 picks
      // labels[2].
      const std::string label =
          locus.labels[static_cast<std::size_t>(a.allele_code - locus.first_code)];
      out.push_back(labelled(layer_name(ZNA_LAYER_ALLELE, name, label),
                             "locus " + name + ", allele " + label + suffix, "gradient magnitude",
                             true));
      break;
    }
    case ZNA_DOMINANT:
      out.push_back(labelled(layer_name(ZNA_LAYER_BAND_PRESENT, name),
                             "locus " + name + ", band present" + suffix, "gradient magnitude",
                             true));
      out.push_back(labelled(layer_name(ZNA_LAYER_BAND_ABSENT, name),
                             "locus " + name + ", band absent" + suffix, "gradient magnitude",
                             true));
      break;
  }
  return out;
}

std::vector<Surface> prepare_surfaces(const AnalysisInputs& in, const Analysis& a) {
  std::vector<Surface> out = label_surfaces(in.samples, a);
  for (Surface& s : out) {
    // NaN together with status_masked keeps a cell that is never written consistent: no value, and
    // a status that says so. The support and test vectors stay empty here.
    s.magnitude.assign(in.grid.cells(), nan);
    s.angle.assign(in.grid.cells(), nan);
    s.status.assign(in.grid.cells(), status_masked);
    s.noise_scaled.assign(in.grid.cells(), nan);
  }
  return out;
}

std::vector<Surface> compute(const AnalysisInputs& in, const Analysis& a, int tile_side,
                             unsigned threads, const ProgressSink& progress) {
  std::vector<Surface> out = prepare_surfaces(in, a);
  // The call is built on `out`, so the surfaces must already have their full size.
  LibraryCall call(in, a, tile_side, threads, progress, out);
  zna_error error{};
  const int result =
      zna_map(&call.samples, &call.grid, &call.options, &call.run, &call.outputs, &error);
  if (result != ZNA_OK) library_failure(result, error);
  call.finish();
  return out;
}

}  // namespace zmap
