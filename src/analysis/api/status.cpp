// Status messages, the version and the error record.
#include <cstdio>

#include "analysis/api/boundary.hpp"
#include "zonaris.h"

namespace zonaris::analysis::api {

namespace {

// Copies at most size - 1 bytes and always terminates.
void copy_text(char* out, std::size_t size, const std::string& text) noexcept {
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

int report(zna_error* error, const Refusal& refusal) noexcept {
  if (error != nullptr) {
    error->status = refusal.status;
    copy_text(error->argument, sizeof error->argument, refusal.argument);
    error->index = refusal.index;
    error->row = refusal.row;
    error->column = refusal.column;
    copy_text(error->message, sizeof error->message, refusal.message);
  }
  return refusal.status;
}

int report_ok(zna_error* error) noexcept {
  if (error != nullptr) {
    error->status = ZNA_OK;
    error->argument[0] = '\0';
    error->index = error->row = error->column = -1;
    error->message[0] = '\0';
  }
  return ZNA_OK;
}

}  // namespace zonaris::analysis::api

extern "C" {

const char* zna_status_message(int status) {
  switch (status) {
    case ZNA_OK: return "success";
    case ZNA_ERR_NOMEM: return "out of memory";
    case ZNA_ERR_ARGUMENT: return "invalid argument";
    case ZNA_ERR_DATA: return "refused data value";
    case ZNA_ERR_CANCELLED: return "cancelled";
    case ZNA_ERR_THREADS: return "worker threads could not be started";
    case ZNA_ERR_INTERNAL: return "internal error";
    default: return "unknown status";
  }
}

// The one version of the project lives in zonaris.h, which CMake also reads.
const char* zna_version(void) { return ZONARIS_VERSION_STRING; }

}  // extern "C"
