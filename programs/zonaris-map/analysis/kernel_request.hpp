// The kernel the options ask for: a bandwidth given or chosen by a criterion
// (--bandwidth H|cv|aicc), or the adaptive kernel's neighbour count given or
// chosen (--neighbours K|cv|aicc), and what cross-validation leaves out
// (--cv-by site|individual).
#pragma once

#include <optional>
#include <string>

namespace zmap {

enum class Criterion { given, cv, aicc };
enum class LeaveOut { site, individual };

const char* criterion_name(Criterion criterion);  // "given", "cv", "aicc"
const char* leave_out_name(LeaveOut leave_out);   // "site", "individual"

struct KernelRequest {
  bool adaptive = false;  // --neighbours
  Criterion criterion = Criterion::given;
  double bandwidth = 0.0;  // --bandwidth H
  int neighbours = 0;      // --neighbours K
  LeaveOut leave_out = LeaveOut::site;
};

// Reads the texts of --bandwidth, --neighbours and --cv-by (empty when not
// given) into `request`; returns what is wrong with them, if anything. Giving
// neither option is no error here: the caller then prints the bandwidth hint.
std::optional<std::string> parse_kernel_request(const std::string& bandwidth,
                                                const std::string& neighbours,
                                                const std::string& cv_by, KernelRequest& request);

}  // namespace zmap
