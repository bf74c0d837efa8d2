// A slope pair (x, y) held as one value, so that one addition advances both
// sums of a variable. On x86-64 it is an SSE2 register (every x86-64 processor
// has SSE2, so no build can fail to load); elsewhere two plain doubles. Both
// forms perform the same IEEE operations in the same order, lane by lane.
//
// Selection is by mask: `keep` gives the value where the mask is set and +0.0
// where it is clear. Adding that +0.0 to a running sum in place of skipping the
// term gives identical bits, because a sum started at +0.0 is never -0.0 (in
// round-to-nearest, x + y is -0.0 only when both are -0.0), and s + 0.0 == s
// bit for bit for every other s, infinities and NaNs included.
//
// Defining ZONARIS_PORTABLE_LANES selects the plain form on x86-64 too, so that
// it can be tested there.
#ifndef ZONARIS_SRC_SYSTEMIC_LANES_HPP
#define ZONARIS_SRC_SYSTEMIC_LANES_HPP

#if !defined(ZONARIS_PORTABLE_LANES) && (defined(__SSE2__) || defined(_M_X64))
#  include <emmintrin.h>
#  define ZONARIS_LANES_SSE2 1
#endif

namespace zonaris::systemic::lanes {

#if ZONARIS_LANES_SSE2

struct Pair {
  __m128d v;
};
struct Mask {
  __m128d v;
};

// p[0] in the x lane, p[1] in the y lane.
inline Pair load(const double* p) noexcept { return {_mm_loadu_pd(p)}; }
inline Pair splat(double value) noexcept { return {_mm_set1_pd(value)}; }
inline Pair zero() noexcept { return {_mm_setzero_pd()}; }
inline void store(double* p, Pair a) noexcept { _mm_storeu_pd(p, a.v); }
inline double x_of(Pair a) noexcept { return _mm_cvtsd_f64(a.v); }
inline double y_of(Pair a) noexcept { return _mm_cvtsd_f64(_mm_unpackhi_pd(a.v, a.v)); }

inline Pair add(Pair a, Pair b) noexcept { return {_mm_add_pd(a.v, b.v)}; }
inline Pair mul(Pair a, Pair b) noexcept { return {_mm_mul_pd(a.v, b.v)}; }
inline Mask equal(Pair a, Pair b) noexcept { return {_mm_cmpeq_pd(a.v, b.v)}; }
inline Pair keep(Mask m, Pair a) noexcept { return {_mm_and_pd(m.v, a.v)}; }
inline Pair drop(Mask m, Pair a) noexcept { return {_mm_andnot_pd(m.v, a.v)}; }

#else

struct Pair {
  double x;
  double y;
};
struct Mask {
  bool x;
  bool y;
};

inline Pair load(const double* p) noexcept { return {p[0], p[1]}; }
inline Pair splat(double value) noexcept { return {value, value}; }
inline Pair zero() noexcept { return {0.0, 0.0}; }
inline void store(double* p, Pair a) noexcept {
  p[0] = a.x;
  p[1] = a.y;
}
inline double x_of(Pair a) noexcept { return a.x; }
inline double y_of(Pair a) noexcept { return a.y; }

inline Pair add(Pair a, Pair b) noexcept { return {a.x + b.x, a.y + b.y}; }
inline Pair mul(Pair a, Pair b) noexcept { return {a.x * b.x, a.y * b.y}; }
inline Mask equal(Pair a, Pair b) noexcept { return {a.x == b.x, a.y == b.y}; }
inline Pair keep(Mask m, Pair a) noexcept { return {m.x ? a.x : 0.0, m.y ? a.y : 0.0}; }
inline Pair drop(Mask m, Pair a) noexcept { return {m.x ? 0.0 : a.x, m.y ? 0.0 : a.y}; }

#endif

}  // namespace zonaris::systemic::lanes

#endif
