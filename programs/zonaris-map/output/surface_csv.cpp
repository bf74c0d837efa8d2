#include "output/surface_csv.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "numbers.hpp"
#include "output/ordered_chunks.hpp"

namespace zmap {

namespace {

// Cells per chunk of a table: a few hundred kilobytes of text, so that every
// thread gets several chunks of a modest grid. Chunks are runs of cells in
// index order, not whole grid rows, so that a window of them stays small on
// a grid a million cells wide.
constexpr std::size_t kCellsPerChunk = 2048;

void append_int(std::string& text, int value) {
  char buffer[16];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  text.append(buffer, end);
}

// ",NA" for no value, as R and pandas read it.
void append_value(std::string& text, double value) {
  text += ',';
  if (std::isnan(value)) {
    text += "NA";
  } else {
    append_number(text, value);
  }
}

// "n," for each number of a list, made once for the whole table.
template <class Number>
std::vector<std::string> fields(const std::vector<Number>& values) {
  std::vector<std::string> texts(values.size());
  for (std::size_t k = 0; k < values.size(); ++k) {
    if constexpr (std::is_same_v<Number, double>) {
      append_number(texts[k], values[k]);
    } else {
      append_int(texts[k], values[k]);
    }
    texts[k] += ',';
  }
  return texts;
}

std::vector<int> positions(int count) {
  std::vector<int> all(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) all[static_cast<std::size_t>(k)] = k;
  return all;
}

// Writes the table `name`: the line `header`, then one line per cell, cells
// in index order (i fastest), "i,j,x,y," and what `rest(text, cell)` appends,
// formatted on up to `threads` threads.
template <class Rest>
void write_table(RunFolder& out, const std::string& name, const std::string& header,
                 const Grid& grid, unsigned threads, const Rest& rest) {
  const std::size_t n_x = grid.x.size();
  const std::size_t n_y = grid.y.size();
  const std::vector<std::string> i_text = fields(positions(grid.n_x()));
  const std::vector<std::string> x_text = fields(grid.x);
  const std::vector<std::string> j_text = fields(positions(grid.n_y()));
  const std::vector<std::string> y_text = fields(grid.y);
  const std::size_t cells = n_x * n_y;
  const std::size_t chunks = (cells + kCellsPerChunk - 1) / kCellsPerChunk;
  std::FILE* f = out.open(name);
  std::fputs(header.c_str(), f);
  std::fputc('\n', f);
  const auto format = [&](std::size_t chunk, std::string& text) {
    const std::size_t first = chunk * kCellsPerChunk;
    const std::size_t end = std::min(cells, first + kCellsPerChunk);
    std::size_t i = first % n_x;
    std::size_t j = first / n_x;
    for (std::size_t c = first; c < end; ++c) {
      text += i_text[i];
      text += j_text[j];
      text += x_text[i];
      text += y_text[j];
      rest(text, c);
      text += '\n';
      if (++i == n_x) {
        i = 0;
        ++j;
      }
    }
  };
  try {
    write_chunks_in_order(f, chunks, threads, format);
  } catch (...) {
    std::fclose(f);  // out of memory: the run fails, its temporary file goes with it
    throw;
  }
  out.close(f, name);
}

}  // namespace

void write_surface_csv(RunFolder& out, const std::string& name, const Grid& grid,
                       const Surface& surface, unsigned threads) {
  const bool support = !surface.n_eff.empty();
  const bool tested = !surface.p.empty();
  std::string header = "i,j,x,y,magnitude,angle,status";
  if (support) header += ",n_eff,sites_eff,rcond";
  const bool studentised = !surface.z.empty();
  const bool scaled = !surface.noise_scaled.empty();
  if (tested) header += ",p,p_fwer,q";
  if (studentised) header += ",z";
  if (scaled) header += ",noise_scaled";
  write_table(out, name, header, grid, threads, [&](std::string& text, std::size_t c) {
    if (surface.status[c] == status_ok) {
      append_number(text, surface.magnitude[c]);
      text += ',';
      append_number(text, surface.angle[c]);
      text += ',';
    } else {
      text += "NA,NA,";
    }
    append_int(text, surface.status[c]);
    if (support) {
      append_value(text, surface.n_eff[c]);
      append_value(text, surface.sites_eff[c]);
      append_value(text, surface.rcond[c]);
    }
    if (tested) {
      append_value(text, surface.p[c]);
      append_value(text, surface.p_fwer[c]);
      append_value(text, surface.q[c]);
    }
    if (studentised) append_value(text, surface.z[c]);
    if (scaled) append_value(text, surface.noise_scaled[c]);
  });
}

void write_grid_csv(RunFolder& out, const std::string& name, const Grid& grid,
                    const std::vector<double>& mask, unsigned threads) {
  write_table(out, name, "i,j,x,y,mask", grid, threads,
              [&](std::string& text, std::size_t c) { text += mask[c] == 1.0 ? '1' : '0'; });
}

}  // namespace zmap
