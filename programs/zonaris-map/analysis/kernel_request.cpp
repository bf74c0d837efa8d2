/*
 * Turns the texts of the kernel options into one KernelRequest and gives its enumerators printable
 * names. The parser settles which of the two kernels is meant, tries its text as a criterion word
 * before a number, and last checks the cross-validation option against the criterion found. An
 * error comes back as text; an empty optional means the request was accepted.
 */
#include "analysis/kernel_request.hpp"

#include <cmath>

#include "numbers.hpp"

namespace zmap {

const char* criterion_name(Criterion criterion) {
  switch (criterion) {
    case Criterion::given: return "given";
    case Criterion::cv: return "cv";
    case Criterion::aicc: return "aicc";
  }
  return "given";
}

const char* leave_out_name(LeaveOut leave_out) {
  return leave_out == LeaveOut::site ? "site" : "individual";
}

namespace {

std::optional<Criterion> criterion_of(const std::string& text) {
  if (text == "cv") return Criterion::cv;
  if (text == "aicc") return Criterion::aicc;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> parse_kernel_request(const std::string& bandwidth,
                                                const std::string& neighbours,
                                                const std::string& cv_by, KernelRequest& r) {
  if (!bandwidth.empty() && !neighbours.empty()) {
    return "--bandwidth and --neighbours are two kernels; give one of them";
  }
  if (!neighbours.empty()) {
    r.adaptive = true;
    if (const auto c = criterion_of(neighbours)) {
      r.criterion = *c;
    } else {
      const auto k = parse_number(neighbours);
      // Comparing with floor refuses 4.5 and NaN; the 1e9 ceiling refuses infinity and keeps the
      // cast to int in range.
      if (!k || *k != std::floor(*k) || *k < 3.0 || *k > 1e9) {
        return "--neighbours must be a whole number of 3 or more, cv or aicc";
      }
      r.neighbours = static_cast<int>(*k);
    }
  } else if (!bandwidth.empty()) {
    if (const auto c = criterion_of(bandwidth)) {
      r.criterion = *c;
    } else {
      const auto h = parse_number(bandwidth);
      if (!h || !std::isfinite(*h) || *h <= 0.0) {
        return "--bandwidth must be a positive number, cv or aicc";
      }
      r.bandwidth = *h;
    }
  }
  if (!cv_by.empty()) {
    // Has to follow the kernel texts, since it tests the criterion they set: after a plain number
    // or aicc, --cv-by is refused.
    if (r.criterion != Criterion::cv) {
      return "--cv-by applies to --bandwidth cv and --neighbours cv only";
    }
    r.leave_out = cv_by == "individual" ? LeaveOut::individual : LeaveOut::site;
  }
  return std::nullopt;
}

}  // namespace zmap
