/*
 * Adapts library and reference functions with differing argument lists to two common signatures,
 * one for grid drivers and one for summaries, so that a test can run both sides of a pair on
 * identical arguments. Each adapter only reorders and forwards fields; nothing is checked, copied
 * or converted here. Callers fill an argument struct, pick a row from one of the two static tables
 * by index, name or kind, and call through its function pointers. The lookups depend on the flags
 * and the order of the rows, so tables and adapters must change together.
 */
#include "support/drivers.hpp"

#include <stdexcept>

#include "reference/reference.hpp"
#include "zonaris.h"

namespace zonaris::test {
namespace {

namespace ref = zonaris::reference;

// The library takes counts and bandwidth by address. These point straight into the const `Inputs`,
// which therefore has to stay alive for the whole call.
void quantit(const Inputs& s, const Outputs& o) {
  wombling_quantit(s.data, s.coords, &s.n_ind, &s.n_columns, s.grid_x, &s.n_x, s.grid_y, &s.n_y,
                   s.mask, &s.bandwidth, o[0], o[1]);
}
void quantit_ref(const Inputs& s, const Outputs& o) {
  ref::wombling_quantit(s.data, s.coords, s.n_ind, s.n_columns, s.grid_x, s.n_x, s.grid_y, s.n_y,
                        s.mask, s.bandwidth, o[0], o[1]);
}
void aflp(const Inputs& s, const Outputs& o) {
  wombling_aflp(s.data, s.coords, &s.n_ind, &s.n_columns, s.grid_x, &s.n_x, s.grid_y, &s.n_y,
                s.mask, &s.bandwidth, o[0], o[1]);
}
void aflp_ref(const Inputs& s, const Outputs& o) {
  ref::wombling_aflp(s.data, s.coords, s.n_ind, s.n_columns, s.grid_x, s.n_x, s.grid_y, s.n_y,
                     s.mask, s.bandwidth, o[0], o[1]);
}
void codo(const Inputs& s, const Outputs& o) {
  wombling_codo(s.data, s.coords, &s.n_ind, &s.n_columns, s.n_alleles, s.grid_x, &s.n_x, s.grid_y,
                &s.n_y, s.mask, &s.bandwidth, o[0], o[1]);
}
void codo_ref(const Inputs& s, const Outputs& o) {
  ref::wombling_codo(s.data, s.coords, s.n_ind, s.n_columns, s.n_alleles, s.grid_x, s.n_x, s.grid_y,
                     s.n_y, s.mask, s.bandwidth, o[0], o[1]);
}
void aflp_rg(const Inputs& s, const Outputs& o) {
  wombling_aflp_rg(s.dist, s.data, s.coords, &s.n_ind, &s.n_columns, s.grid_x, &s.n_x, s.grid_y,
                   &s.n_y, s.mask, &s.bandwidth, o[0], o[1]);
}
// The reference gets no grid coordinates here, only the grid's size and `dist`, while the library
// call above still passes both axes.
void aflp_rg_ref(const Inputs& s, const Outputs& o) {
  ref::wombling_aflp_rg(s.dist, s.data, s.coords, s.n_ind, s.n_columns, s.n_x, s.n_y, s.mask,
                        s.bandwidth, o[0], o[1]);
}
// `n_alleles` follows the column count in the codominant calls only; the dominant counterpart has
// no such argument, so its `Inputs` may leave it null.
void codo_rg(const Inputs& s, const Outputs& o) {
  wombling_codo_rg(s.dist, s.data, s.coords, &s.n_ind, &s.n_columns, s.n_alleles, s.grid_x, &s.n_x,
                   s.grid_y, &s.n_y, s.mask, &s.bandwidth, o[0], o[1]);
}
void codo_rg_ref(const Inputs& s, const Outputs& o) {
  ref::wombling_codo_rg(s.dist, s.data, s.coords, s.n_ind, s.n_columns, s.n_alleles, s.n_x, s.n_y,
                        s.mask, s.bandwidth, o[0], o[1]);
}
// In this family the output surfaces come first and the counts follow the grid axes, the reverse
// of the wombling calls. Neighbouring arguments often share a type, so a swapped pair would still
// compile.
void allelic_quantit(const Inputs& s, const Outputs& o) {
  systemic_allelic_quantit(o[0], o[1], s.coords, s.data, &s.bandwidth, &s.number, s.grid_x,
                           s.grid_y, &s.n_x, &s.n_y, &s.n_ind, s.mask);
}
void allelic_quantit_ref(const Inputs& s, const Outputs& o) {
  ref::allelic_quantit(o[0], o[1], s.coords, s.data, s.bandwidth, s.number, s.grid_x, s.grid_y,
                       s.n_x, s.n_y, s.n_ind, s.mask);
}
void allelic_codom(const Inputs& s, const Outputs& o) {
  // `allele` goes before `number`. Both are passed as pointers to int, so exchanging them would
  // compile and select another allele and locus.
  systemic_allelic_codom(o[0], o[1], s.coords, s.data, &s.bandwidth, &s.allele, &s.number, s.grid_x,
                         s.grid_y, &s.n_x, &s.n_y, &s.n_ind, s.mask);
}
void allelic_codom_ref(const Inputs& s, const Outputs& o) {
  // One reference function serves both codominant variants: a null distance pointer stands for the
  // plain one, and `allelic_codom_rg_ref` passes `s.dist` in the same position.
  ref::allelic_codom(o[0], o[1], s.coords, nullptr, s.data, s.bandwidth, s.allele, s.number,
                     s.grid_x, s.grid_y, s.n_x, s.n_y, s.n_ind, s.mask);
}
void allelic_dom(const Inputs& s, const Outputs& o) {
  // All four surfaces are handed over, so `Outputs` must come from storage made with a count of 4;
  // with 2, `Surfaces::outputs` leaves the last two null.
  systemic_allelic_dom(o[0], o[1], o[2], o[3], s.coords, s.data, &s.bandwidth, &s.number, s.grid_x,
                       s.grid_y, &s.n_x, &s.n_y, &s.n_ind, s.mask);
}
void allelic_dom_ref(const Inputs& s, const Outputs& o) {
  // As with the codominant pair, the null stands in the position where `allelic_dom_rg_ref` passes
  // the distances.
  ref::allelic_dom(o[0], o[1], o[2], o[3], s.coords, nullptr, s.data, s.bandwidth, s.number,
                   s.grid_x, s.grid_y, s.n_x, s.n_y, s.n_ind, s.mask);
}
void allelic_codom_rg(const Inputs& s, const Outputs& o) {
  systemic_allelic_codom_rg(o[0], o[1], s.coords, s.dist, s.data, &s.bandwidth, &s.allele,
                            &s.number, s.grid_x, s.grid_y, &s.n_x, &s.n_y, &s.n_ind, s.mask);
}
void allelic_codom_rg_ref(const Inputs& s, const Outputs& o) {
  ref::allelic_codom(o[0], o[1], s.coords, s.dist, s.data, s.bandwidth, s.allele, s.number,
                     s.grid_x, s.grid_y, s.n_x, s.n_y, s.n_ind, s.mask);
}
void allelic_dom_rg(const Inputs& s, const Outputs& o) {
  systemic_allelic_dom_rg(o[0], o[1], o[2], o[3], s.coords, s.dist, s.data, &s.bandwidth, &s.number,
                          s.grid_x, s.grid_y, &s.n_x, &s.n_y, &s.n_ind, s.mask);
}
void allelic_dom_rg_ref(const Inputs& s, const Outputs& o) {
  ref::allelic_dom(o[0], o[1], o[2], o[3], s.coords, s.dist, s.data, s.bandwidth, s.number,
                   s.grid_x, s.grid_y, s.n_x, s.n_y, s.n_ind, s.mask);
}

// The summary adapters return the callee's pointer as it is and neither copy nor free the result.
double* summary_quantit(const SummaryInputs& s) {
  return systemic_quantit(s.data, &s.n_ind, &s.n_columns, s.slopes);
}
double* summary_quantit_ref(const SummaryInputs& s) {
  return ref::systemic_quantit(s.data, s.n_ind, s.n_columns, s.slopes);
}
double* summary_aflp(const SummaryInputs& s) {
  return systemic_aflp(s.data, &s.n_ind, &s.n_columns, s.slopes);
}
double* summary_aflp_ref(const SummaryInputs& s) {
  return ref::systemic_aflp(s.data, s.n_ind, s.n_columns, s.slopes);
}
double* summary_codo(const SummaryInputs& s) {
  // Genotypes need the total allele count as well as the count array, which the other two
  // summaries ignore; the defaults of `summary_inputs` leave them at 0 and null.
  return systemic_codo(s.data, &s.n_ind, &s.n_columns, s.n_alleles_total, s.n_alleles, s.slopes);
}
double* summary_codo_ref(const SummaryInputs& s) {
  return ref::systemic_codo(s.data, s.n_ind, s.n_columns, s.n_alleles_total, s.n_alleles, s.slopes);
}

}  // namespace

// `data`, `n_columns` and `n_alleles` stay null or zero, and `number` and `allele` stay 1, until
// the caller sets them. Only pointers are stored, so the arrays must outlive the result.
Inputs map_inputs(const double* coords, int n_ind, const double* grid_x, int n_x,
                  const double* grid_y, int n_y, const double* mask, const double* dist,
                  double bandwidth) {
  Inputs in;
  in.coords = coords;
  in.grid_x = grid_x;
  in.grid_y = grid_y;
  in.mask = mask;
  in.dist = dist;
  in.n_ind = n_ind;
  in.n_x = n_x;
  in.n_y = n_y;
  in.bandwidth = bandwidth;
  return in;
}

// Stores the pointers without copying, so the arrays must outlive the returned struct.
SummaryInputs summary_inputs(const double* data, int n_ind, int n_columns, const double* slopes,
                             const int* n_alleles, int n_alleles_total) {
  SummaryInputs in;
  in.data = data;
  in.slopes = slopes;
  in.n_alleles = n_alleles;
  in.n_ind = n_ind;
  in.n_columns = n_columns;
  in.n_alleles_total = n_alleles_total;
  return in;
}

const std::vector<Driver>& drivers() {
  using K = Kind;
  // Built on the first call and kept until the program exits, so references to its rows stay
  // valid. The vector's heap block is held just as long, which is why a heap baseline has to be
  // taken after a first call, as the footprint test does. In each row the two flags are `systemic`
  // and `distance`, followed by the number of surfaces.
  static const std::vector<Driver> table{
      {"wombling_quantit", K::quantitative, true, false, 2, quantit, quantit_ref},
      {"wombling_aflp", K::dominant, true, false, 2, aflp, aflp_ref},
      {"wombling_codo", K::codominant, true, false, 2, codo, codo_ref},
      {"wombling_aflp_rg", K::dominant, true, true, 2, aflp_rg, aflp_rg_ref},
      {"wombling_codo_rg", K::codominant, true, true, 2, codo_rg, codo_rg_ref},
      {"systemic_allelic_quantit", K::quantitative, false, false, 2, allelic_quantit,
       allelic_quantit_ref},
      {"systemic_allelic_codom", K::codominant, false, false, 2, allelic_codom, allelic_codom_ref},
      {"systemic_allelic_dom", K::dominant, false, false, 4, allelic_dom, allelic_dom_ref},
      {"systemic_allelic_codom_rg", K::codominant, false, true, 2, allelic_codom_rg,
       allelic_codom_rg_ref},
      {"systemic_allelic_dom_rg", K::dominant, false, true, 4, allelic_dom_rg, allelic_dom_rg_ref},
  };
  return table;
}

const Driver& driver(const std::string& name) {
  for (const Driver& d : drivers()) {
    // Compares the text, not the pointers, and needs an exact match including case.
    if (name == d.name) return d;
  }
  throw std::invalid_argument("unknown driver '" + name + "'");
}

// Each combination of kind and flags occurs at most once in the table, so the first match is the
// only one. `systemic` follows the flag and not the name: dominant, false, true yields
// `systemic_allelic_dom_rg`.
const Driver& driver(Kind kind, bool systemic, bool distance) {
  for (const Driver& d : drivers()) {
    if (d.kind == kind && d.systemic == systemic && d.distance == distance) return d;
  }
  // Only the quantitative family has no distance driver.
  throw std::invalid_argument("no distance-based driver for quantitative traits");
}

const std::vector<Summary>& summaries() {
  // The rows must stay in the order of the `Kind` enumerators, because `summary` uses the kind as
  // an index.
  static const std::vector<Summary> table{
      {"systemic_quantit", Kind::quantitative, summary_quantit, summary_quantit_ref},
      {"systemic_aflp", Kind::dominant, summary_aflp, summary_aflp_ref},
      {"systemic_codo", Kind::codominant, summary_codo, summary_codo_ref},
  };
  return table;
}

// For example, `Kind::codominant` has the value 2 and selects the third row, `systemic_codo`. The
// index is not range-checked, so a new kind needs its own row.
const Summary& summary(Kind kind) { return summaries()[static_cast<std::size_t>(kind)]; }

}  // namespace zonaris::test
