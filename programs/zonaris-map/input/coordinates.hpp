// The map positions of individuals kept apart from their genotypes: a table
// with one row per individual, its ID and its x and y.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace zmap {

struct CoordinateColumns {
  std::string id = "id";
  std::string x = "x";
  std::string y = "y";
};

struct Coordinates {
  std::string path;
  CoordinateColumns columns;
  std::vector<std::string> ids;  // in file order
  std::vector<double> x;
  std::vector<double> y;
  std::unordered_map<std::string, std::size_t> row_of;  // ID -> index into ids
};

// Reads a CSV table (any further columns are ignored). IDs must be unique and
// non-empty, coordinates finite numbers; a bad cell is an input error naming
// its line and column.
Coordinates read_coordinates(const std::string& path, const CoordinateColumns& columns,
                             char separator);

// The same from text already in memory.
Coordinates parse_coordinates(const std::string& text, const std::string& path,
                              const CoordinateColumns& columns, char separator);

}  // namespace zmap
