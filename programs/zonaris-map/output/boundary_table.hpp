// The boundary objects as the run reports them: the length of the longest
// crest line inside each, the table S_boundaries.csv, run.json's record and
// the lines of the summary.
#pragma once

#include <string>

#include "analysis/analysis.hpp"
#include "analysis/boundary_objects.hpp"
#include "grid/grid.hpp"
#include "output/picture.hpp"
#include "output/run_folder.hpp"
#include "output/run_manifest.hpp"

namespace zmap {

// Fills boundaries.ridge_length from the crest lines of `tested` (ridges.hpp):
// per object, the longest line's length over its steps between two cells of
// the object. NaN when the grid's axes do not allow crest lines.
void measure_ridge_lengths(const Grid& grid, const Surface& tested, Boundaries& boundaries);

// "S_boundaries.csv" for the surface S.
std::string boundaries_table_name(const std::string& surface);

// Columns id, cells, cells_p_fwer, cells_q (cells below alpha), area,
// diameter, length (of the longest crest line inside), mass, p,
// mean_magnitude, max_magnitude, mean_z, max_z, direction (degrees from
// east), x, y (the mean of its cell centres), one row per object, the
// largest first.
void write_boundaries_csv(RunFolder& out, const std::string& name, const Boundaries& boundaries);

BoundariesRecord boundaries_record(const Boundaries& boundaries);

// Where the picture numbers the objects the summary lists (the first ten):
// at the object's cell nearest its centre, which lies inside it.
std::vector<PictureOptions::ObjectLabel> object_labels(const Grid& grid,
                                                       const Boundaries& boundaries);

// The lines the run prints after its test's: the objects in decreasing
// mass (the first ten), with their cells, crest line, largest z and p.
std::string boundary_summary(const Boundaries& boundaries);

}  // namespace zmap
