// A refused call: what the library reports through zna_error. Internal code
// throws it; only the shims' firewall catches it.
#ifndef ZONARIS_SRC_ANALYSIS_REFUSAL_HPP
#define ZONARIS_SRC_ANALYSIS_REFUSAL_HPP

#include <exception>
#include <string>

namespace zonaris::analysis {

struct Refusal : std::exception {
  Refusal(int status_, std::string argument_, std::string message_, long long index_ = -1,
          long long row_ = -1, long long column_ = -1)
      : status(status_), argument(std::move(argument_)), message(std::move(message_)),
        index(index_), row(row_), column(column_) {}
  const char* what() const noexcept override { return message.c_str(); }

  int status;
  std::string argument;
  std::string message;
  long long index;
  long long row;
  long long column;
};

}  // namespace zonaris::analysis

#endif
