// bandwidth.csv: every point the kernel search evaluated, ascending.
#pragma once

#include <string>

#include "analysis/kernel_choice.hpp"
#include "output/run_folder.hpp"

namespace zmap {

// Columns bandwidth (or neighbours for the adaptive kernel), score,
// unsupported: the score is Inf where `unsupported` fits lacked support.
void write_bandwidth_csv(RunFolder& out, const std::string& name, const KernelChoice& choice);

}  // namespace zmap
