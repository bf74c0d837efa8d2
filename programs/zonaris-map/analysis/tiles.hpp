// The grid cut into rectangular tiles that worker threads compute one at a
// time. The library computes each cell from that cell's inputs alone, so a
// tile handed to the library with its own copies of the grid vectors, mask
// and distance columns yields exactly the bits of a whole-grid call.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace zmap {

struct Tile {
  int i0, i1;  // x indices [i0, i1)
  int j0, j1;  // y indices [j0, j1)

  int n_x() const { return i1 - i0; }
  int n_y() const { return j1 - j0; }
};

// Tiles of at most side x side cells covering the n_x x n_y grid.
std::vector<Tile> plan_tiles(int n_x, int n_y, int side);

// Runs work(tile) for every tile on `threads` threads (the calling thread
// among them). `tick` is called on the calling thread about ten times a
// second while the work runs. The first exception a tile throws is rethrown
// here after all threads have stopped.
void run_tiles(const std::vector<Tile>& tiles, unsigned threads,
               const std::function<void(const Tile&)>& work, const std::function<void()>& tick);

}  // namespace zmap
