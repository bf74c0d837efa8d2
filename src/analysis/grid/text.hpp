// Numbers in the grid rules' messages, written as the hosts write them: the
// shortest text that reads back as the same double.
#ifndef ZONARIS_SRC_ANALYSIS_GRID_TEXT_HPP
#define ZONARIS_SRC_ANALYSIS_GRID_TEXT_HPP

#include <string>

namespace zonaris::analysis::grid {

std::string number_text(double value);

}  // namespace zonaris::analysis::grid

#endif
