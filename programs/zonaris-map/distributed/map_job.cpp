/*
 * Writes a job's inputs into a Buffer on the leader and rebuilds them on the other ranks. Each put
 * function has a take function that reads the same values, with the same types, in the same order,
 * so a change to one needs the same change in the other. The kernel job reuses the part for the
 * samples, and the permutation job puts its own values after a whole map job.
 */
#include "distributed/map_job.hpp"

#include <type_traits>

namespace zmap {

// The analysis travels as raw bytes, so a field added to it travels too.
static_assert(std::is_trivially_copyable<Analysis>::value,
              "Analysis must stay plain data to travel between ranks");

// Every field of the samples, in declaration order: a field added there
// belongs here as well.
void put_samples(const Samples& s, Buffer& out) {
  out.put(s.kind);
  out.put(s.x_name);
  out.put(s.y_name);
  out.put(s.n_ind);
  out.put(s.coords);
  out.put(s.data);
  out.put(s.genotypes.bytes);
  out.put(s.genotypes.words);
  out.put(s.n_col);
  out.put(s.variable_names);
  // The count goes ahead of the loci so that take_samples can size its vector before reading them:
  // two loci travel as 2, then name, labels and first code twice.
  out.put(static_cast<unsigned long long>(s.loci.size()));
  for (const Locus& locus : s.loci) {
    out.put(locus.name);
    out.put(locus.labels);
    out.put(locus.first_code);
  }
  out.put(s.n_alleles);
  out.put(s.missing_values);
}

Samples take_samples(Buffer& in) {
  Samples s;
  s.kind = in.take<Kind>();
  s.x_name = in.take_string();
  s.y_name = in.take_string();
  s.n_ind = in.take<int>();
  s.coords = in.take_vector<double>();
  s.data = in.take_vector<double, Observations::allocator_type>();
  s.genotypes.bytes = in.take_vector<std::uint8_t>();
  s.genotypes.words = in.take_vector<std::uint32_t>();
  s.n_col = in.take<int>();
  s.variable_names = in.take_strings();
  s.loci.resize(static_cast<std::size_t>(in.take<unsigned long long>()));
  for (Locus& locus : s.loci) {
    locus.name = in.take_string();
    locus.labels = in.take_strings();
    locus.first_code = in.take<int>();
  }
  s.n_alleles = in.take_vector<int>();
  s.missing_values = in.take_vector<int>();
  return s;
}

void put_map_job(const AnalysisInputs& in, const Analysis& a, int tile_side, unsigned threads,
                 Buffer& out) {
  put_samples(in.samples, out);
  out.put(in.grid.x);
  out.put(in.grid.y);
  out.put(in.mask);
  // Without distances an empty vector still goes out, because take_map_job reads one in this place
  // whatever the analysis. On the other side MapJob::inputs() decides by distance_based, not by
  // emptiness, whether to pass it on.
  out.put(in.dist != nullptr ? *in.dist : std::vector<double>());
  out.put(a);
  out.put(tile_side);
  out.put(threads);
}

MapJob take_map_job(Buffer& in) {
  MapJob job;
  job.samples = take_samples(in);
  job.grid.x = in.take_vector<double>();
  job.grid.y = in.take_vector<double>();
  job.mask = in.take_vector<double>();
  job.dist = in.take_vector<double>();
  job.analysis = in.take<Analysis>();
  job.tile_side = in.take<int>();
  job.threads = in.take<unsigned>();
  return job;
}

}  // namespace zmap
