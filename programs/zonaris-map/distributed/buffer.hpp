// Bytes sent between the ranks of a run. Values travel as their raw bytes, so
// a double arrives with every bit it left with: negative values, -0.0, NaN
// and its payload, infinities. Every rank runs the same binary, hence shares
// the byte order and the layout of every type.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace zmap {

class Buffer {
 public:
  Buffer() = default;
  explicit Buffer(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

  template <class T>
  void put(const T& value) {
    static_assert(std::is_trivially_copyable<T>::value, "only raw bytes travel");
    put_bytes(&value, sizeof(T));
  }
  template <class T, class A>
  void put(const std::vector<T, A>& values) {
    put_array(values.data(), values.size());
  }
  void put(const std::string& text) { put_array(text.data(), text.size()); }
  void put(const std::vector<std::string>& texts);
  // n values from `first`, preceded by their count.
  template <class T>
  void put_array(const T* first, std::size_t n) {
    static_assert(std::is_trivially_copyable<T>::value, "only raw bytes travel");
    put(static_cast<unsigned long long>(n));
    put_bytes(first, n * sizeof(T));
  }

  // Reads back in the order of the puts; reading past the end throws.
  template <class T>
  T take() {
    static_assert(std::is_trivially_copyable<T>::value, "only raw bytes travel");
    T value;
    take_bytes(&value, sizeof(T));
    return value;
  }
  template <class T, class A = std::allocator<T>>
  std::vector<T, A> take_vector() {
    std::vector<T, A> values(take_count(sizeof(T)));
    take_bytes(values.data(), values.size() * sizeof(T));
    return values;
  }
  std::string take_string();
  std::vector<std::string> take_strings();
  // Reads an array of exactly `n` values into `first`; a different count throws.
  template <class T>
  void take_array(T* first, std::size_t n) {
    if (take_count(sizeof(T)) != n) throw_malformed();
    take_bytes(first, n * sizeof(T));
  }
  // The count of the next array, left to be read.
  std::size_t peek_count() const;

  std::vector<unsigned char>& bytes() { return bytes_; }
  const std::vector<unsigned char>& bytes() const { return bytes_; }
  bool exhausted() const { return read_ == bytes_.size(); }
  // Throws unless every byte has been read: a message that holds more than
  // its reader expects.
  void expect_end() const;

 private:
  void put_bytes(const void* from, std::size_t n);
  void take_bytes(void* to, std::size_t n);
  std::size_t take_count(std::size_t value_size);
  [[noreturn]] static void throw_malformed();

  std::vector<unsigned char> bytes_;
  std::size_t read_ = 0;
};

}  // namespace zmap
