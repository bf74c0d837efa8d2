/*
 * Turns the --mask choice into one value per grid cell. The library parses the choice, and its
 * hull or near rule fills the mask, or a CSV file replaces it. Whatever the source, the result
 * passes zna_check_grid before it is returned, so a mask the library refuses never reaches the
 * caller.
 */
#include "grid/mask.hpp"

#include <sys/stat.h>

#include "errors.hpp"
#include "grid/library_grid.hpp"
#include "grid/listed_cells.hpp"
#include "input/csv_table.hpp"
#include "numbers.hpp"

namespace zmap {

namespace {

std::vector<double> file_mask(const std::string& path, const Grid& grid, char separator) {
  const CsvTable t = read_csv(path, separator);
  const std::size_t ci = t.require_column("i", "the x index of a cell");
  const std::size_t cj = t.require_column("j", "the y index of a cell");
  const std::size_t cm = t.require_column("mask", "the mask value (1 or 0)");
  // Starts with every cell excluded, so unlisted cells need no further handling.
  std::vector<double> mask(grid.cells(), 0.0);
  ListedCells listed(grid);
  for (const CsvRow& row : t.rows) {
    const std::size_t c = listed.cell(t, row, ci, cj);
    const auto m = parse_number(row.fields[cm]);
    if (!m || (*m != 0.0 && *m != 1.0)) {
      input_error(t.where(row, cm) + ": mask value " + quoted(row.fields[cm]) + " is not 0 or 1");
    }
    listed.mark(t, row, c);
    mask[c] = *m;
  }
  return mask;
}

}  // namespace

std::vector<double> make_mask(const std::string& choice, const Grid& grid, const Samples& samples,
                              char separator) {
  zna_error error{};
  // ZNA_MASK_OTHER covers text that is none of the library's rules, which is then tried as a file
  // path.
  int rule = ZNA_MASK_OTHER;
  double distance = 0.0;
  if (zna_parse_mask(choice.c_str(), &rule, &distance, &error) != ZNA_OK) {
    usage_error("--mask '" + choice + "': " + refusal_reason(error));
  }
  const zna_grid view = library_grid(grid);
  // All cells start admitted, which is already the answer for "none": that choice enters no branch
  // below.
  std::vector<double> mask(grid.cells(), 1.0);
  int status = ZNA_OK;
  if (rule == ZNA_MASK_HULL) {
    status = zna_hull_mask(samples.coords.data(), samples.n_ind, &view, mask.data(), &error);
    // Samples that span no hull are a problem of the data rather than of the option's syntax, so
    // the message offers the other masks.
    if (status == ZNA_ERR_ARGUMENT && std::string(error.argument) == "coords") {
      grid_error(refusal_reason(error) + "; use --mask near:D or --mask none");
    }
  } else if (rule == ZNA_MASK_NEAR) {
    status =
        zna_near_mask(samples.coords.data(), samples.n_ind, &view, distance, mask.data(), &error);
  } else if (rule == ZNA_MASK_OTHER) {
    struct stat info {};
    // Checked before reading so that a misspelt rule name is reported as a bad option, not as an
    // unreadable file.
    if (stat(choice.c_str(), &info) != 0) {
      usage_error("--mask '" + choice + "' is neither none, hull, near:D nor an existing file");
    }
    mask = file_mask(choice, grid, separator);
  }
  if (status != ZNA_OK) grid_rule_failure(status, error);
  // A second view is needed: the first carries no mask, and file_mask may have replaced the
  // vector's storage.
  const zna_grid masked = library_grid(grid, mask.data());
  status = zna_check_grid(&masked, &error);
  if (status == ZNA_ERR_ARGUMENT && std::string(error.argument) == "mask") {
    grid_error("the mask '" + choice + "' " + refusal_reason(error));
  }
  if (status != ZNA_OK) grid_rule_failure(status, error);
  return mask;
}

}  // namespace zmap
