/*
 * Writes the evaluations of a kernel search as CSV, one row each in the order they are held, with
 * the first column named after the kind of kernel.
 */
#include "output/bandwidth_csv.hpp"

#include <cstdio>

#include "numbers.hpp"

namespace zmap {

void write_bandwidth_csv(RunFolder& out, const std::string& name, const KernelChoice& choice) {
  std::FILE* f = out.open(name);
  std::fputs(choice.adaptive ? "neighbours,score,unsupported\n" : "bandwidth,score,unsupported\n",
             f);
  for (const KernelEvaluation& e : choice.evaluations) {
    std::fprintf(f, "%s,%s,%lld\n", format_number(e.at).c_str(), format_number(e.score).c_str(),
                 e.unsupported);
  }
  out.close(f, name);
}

}  // namespace zmap
