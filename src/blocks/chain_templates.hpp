// The slope chain of a block of cells, written once over the vector policy of
// kernel_templates.hpp and compiled once per instruction set beside the
// summaries' kernels. One lane holds one cell: every sum of a cell is its own
// lane's, from +0.0 over ascending k with each product rounded before it is
// added, so a cell gets the bits of its chain run alone
// (regression/slope_chain.cpp). Alone, a cell's nine sums are chains of
// dependent additions that leave the adder waiting; side by side, the cells
// of a block fill its vectors.
//
// Each cell's design is formed in its lanes as regression/design.cpp forms
// it, [1, x - x0, y - y0] or [1, x, y], with the same subtraction: the
// coordinates are the same for every cell of a block, so no design is read.
// The intercept's products are left out: w * 1.0 and p * 1.0 are w and p
// for every value a weight or a product can hold (no signalling NaN).
//
// Besides the summaries' operations the policy gives sub, and interleave(a,
// b, lo, hi): lanes a0 b0 a1 b1 ... into lo, then on into hi, which moves
// doubles and computes nothing.
#ifndef ZONARIS_SRC_BLOCKS_CHAIN_TEMPLATES_HPP
#  define ZONARIS_SRC_BLOCKS_CHAIN_TEMPLATES_HPP

#  include "blocks/blocks.hpp"

namespace {

// Lanes r * kWidth .. of individual k: the design's two coordinate columns and
// the weighted transpose P = X^T diag(W), each element one rounded product.
template <class P>
struct Terms {
  using V = typename P::V;
  V x[2];
  V p[3];

  template <bool Centred>
  static Terms of(const double* weights, const double* coords, long n, const V* origin, long k,
                  long r) noexcept {
    Terms t;
    for (long j = 0; j < 2; ++j) {
      const V c = P::splat(coords[k + j * n]);
      t.x[j] = Centred ? P::sub(c, origin[j]) : c;
    }
    t.p[0] = P::load(weights + k * P::kCells + r * P::kWidth);
    t.p[1] = P::mul(t.p[0], t.x[0]);
    t.p[2] = P::mul(t.p[0], t.x[1]);
    return t;
  }
};

// Lanes r * kWidth .. of the origin's two rows (unread for the raw design).
template <class P>
void load_origin(const double* origin, long r, typename P::V* out) noexcept {
  for (long j = 0; j < 2; ++j) {
    out[j] = origin != nullptr ? P::load(origin + j * P::kCells + r * P::kWidth) : P::splat(0.0);
  }
}

// The nine sums of M = P X, lanes r * kWidth .. at a time: nine vectors of
// sums are as many as the narrowest register files hold beside the terms.
template <class P, bool Centred>
void gram_lanes(const double* weights, const double* coords, long n, const double* origin,
                double* sums) noexcept {
  using V = typename P::V;
  for (long r = 0; r < P::kCells / P::kWidth; ++r) {
    V o[2];
    load_origin<P>(origin, r, o);
    V m[9];
    for (V& e : m) e = P::splat(0.0);
    for (long k = 0; k < n; ++k) {
      const Terms<P> t = Terms<P>::template of<Centred>(weights, coords, n, o, k, r);
      for (long i = 0; i < 3; ++i) {
        m[i] = P::add(m[i], t.p[i]);
        m[i + 3] = P::add(m[i + 3], P::mul(t.p[i], t.x[0]));
        m[i + 6] = P::add(m[i + 6], P::mul(t.p[i], t.x[1]));
      }
    }
    for (long e = 0; e < 9; ++e) P::store(sums + e * P::kCells + r * P::kWidth, m[e]);
  }
}

template <class P>
void gram_kernel(const double* weights, const double* coords, long n, const double* origin,
                 double* sums) noexcept {
  if (origin != nullptr) {
    gram_lanes<P, true>(weights, coords, n, origin, sums);
  } else {
    gram_lanes<P, false>(weights, coords, n, origin, sums);
  }
}

// S = rows 1 and 2 of M^-1 P, each element ((0.0 + a0 p0) + a1 p1) + a2 p2 as
// the chain forms it, with P formed again (the same rounded products),
// interleaved into the summaries' rows.
template <class P, bool Centred>
void slope_lanes(const double* weights, const double* coords, long n, const double* origin,
                 const double* inverse, double* t, double* probe) noexcept {
  using V = typename P::V;
  constexpr long kCells = P::kCells;
  const V zero = P::splat(0.0);
  for (long r = 0; r < kCells / P::kWidth; ++r) {
    V o[2];
    load_origin<P>(origin, r, o);
    V a[6];
    for (long e = 0; e < 6; ++e) a[e] = P::load(inverse + e * kCells + r * P::kWidth);
    // v * 0.0 is a zero for every finite v and NaN otherwise, and a NaN
    // stays in a sum: the lane's sum of them is 0.0 exactly when all are finite.
    V finite = zero;
    for (long k = 0; k < n; ++k) {
      const Terms<P> s = Terms<P>::template of<Centred>(weights, coords, n, o, k, r);
      const V x = P::add(P::add(P::add(zero, P::mul(a[0], s.p[0])), P::mul(a[1], s.p[1])),
                         P::mul(a[2], s.p[2]));
      const V y = P::add(P::add(P::add(zero, P::mul(a[3], s.p[0])), P::mul(a[4], s.p[1])),
                         P::mul(a[5], s.p[2]));
      V lo;
      V hi;
      P::interleave(x, y, lo, hi);
      double* row = t + k * 2 * kCells + 2 * r * P::kWidth;
      P::store(row, lo);
      P::store(row + P::kWidth, hi);
      finite = P::add(finite, P::add(P::mul(x, zero), P::mul(y, zero)));
    }
    P::store(probe + r * P::kWidth, finite);
  }
}

template <class P>
void slope_rows_kernel(const double* weights, const double* coords, long n, const double* origin,
                       const double* inverse, double* t, double* probe) noexcept {
  if (origin != nullptr) {
    slope_lanes<P, true>(weights, coords, n, origin, inverse, t, probe);
  } else {
    slope_lanes<P, false>(weights, coords, n, origin, inverse, t, probe);
  }
}

}  // namespace

#endif

// The slope chain kernels of one instruction set (blocks.hpp), in the
// namespace of that name.
#define ZONARIS_DEFINE_CHAIN_KERNELS(isa, Policy)                                            \
  namespace zonaris::blocks::isa {                                                           \
  void gram(const double* weights, const double* coords, long n, const double* origin,       \
            double* sums) noexcept {                                                         \
    gram_kernel<Policy>(weights, coords, n, origin, sums);                                   \
  }                                                                                          \
  void slope_rows(const double* weights, const double* coords, long n, const double* origin, \
                  const double* inverse, double* t, double* probe) noexcept {                \
    slope_rows_kernel<Policy>(weights, coords, n, origin, inverse, t, probe);                \
  }                                                                                          \
  }
