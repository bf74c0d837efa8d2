/*
 * Appends values to the end of a byte vector and reads them back from a cursor that moves only
 * forward. Arrays and strings carry their count in front, and each read is checked against the
 * bytes left before it copies.
 */
#include "distributed/buffer.hpp"

#include <stdexcept>

namespace zmap {

// Writes the number of texts, then each text with its own length, which is the order take_strings
// reads.
void Buffer::put(const std::vector<std::string>& texts) {
  put(static_cast<unsigned long long>(texts.size()));
  for (const std::string& t : texts) put(t);
}

std::string Buffer::take_string() {
  std::string text(take_count(1), '\0');
  take_bytes(&text[0], text.size());
  return text;
}

std::vector<std::string> Buffer::take_strings() {
  std::vector<std::string> texts(static_cast<std::size_t>(take<unsigned long long>()));
  for (std::string& t : texts) t = take_string();
  return texts;
}

// Copied with memcpy because the cursor may stand at any alignment. The cursor does not move, so
// the next take reads the same count.
std::size_t Buffer::peek_count() const {
  unsigned long long n = 0;
  if (bytes_.size() - read_ < sizeof n) throw_malformed();
  std::memcpy(&n, bytes_.data() + read_, sizeof n);
  return static_cast<std::size_t>(n);
}

void Buffer::expect_end() const {
  if (!exhausted()) throw_malformed();
}

void Buffer::put_bytes(const void* from, std::size_t n) {
  if (n == 0) return;
  const auto* p = static_cast<const unsigned char*>(from);
  bytes_.insert(bytes_.end(), p, p + n);
}

void Buffer::take_bytes(void* to, std::size_t n) {
  // An empty vector may hand over a null pointer, which memcpy must not be given.
  if (n == 0) return;
  if (bytes_.size() - read_ < n) throw_malformed();
  std::memcpy(to, bytes_.data() + read_, n);
  read_ += n;
}

// Divides the bytes left instead of multiplying the count, which could overflow. With 20 bytes
// left and 8-byte values, 20 / 8 = 2, so a count of 3 throws.
std::size_t Buffer::take_count(std::size_t value_size) {
  const auto n = take<unsigned long long>();
  // A count the remaining bytes cannot hold is a message cut short, not a
  // reason to allocate.
  if (n > (bytes_.size() - read_) / value_size) throw_malformed();
  return static_cast<std::size_t>(n);
}

void Buffer::throw_malformed() {
  throw std::logic_error("a message between ranks ended early or holds the wrong count");
}

}  // namespace zmap
