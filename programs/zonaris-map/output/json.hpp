// Just enough JSON for run.json: a writer that escapes every string correctly
// and lays the document out the same way for the same content, and a reader
// that turns any text into a value tree or says that it is not JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zmap {

// Builds one JSON document, indented by two spaces per level. Keys appear in
// the order they are written, so equal content gives equal bytes.
class JsonWriter {
 public:
  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The key of the next member of the enclosing object.
  void key(std::string_view name);
  void value(std::string_view text);
  void value(const char* text) { value(std::string_view(text)); }
  void value(double number);  // null when not finite
  void value(std::int64_t number);
  void unsigned_value(std::uint64_t number);  // a name of its own: no ambiguous overloads
  void value(bool flag);
  void null();

  // The document, with a final line end.
  std::string finish();

 private:
  void before_value();
  void close(char bracket);
  std::string out_;
  // One entry per open container: whether it has a member yet.
  std::vector<bool> open_;
  bool after_key_ = false;
};

// `text` as a JSON string literal, quotes included. Bytes that are not valid
// UTF-8 (file names may hold any byte) become U+FFFD, so the document always is.
std::string json_quote(std::string_view text);

struct JsonValue {
  enum class Type { null, boolean, number, string, array, object };
  Type type = Type::null;
  bool boolean = false;
  double number = 0.0;
  std::string string;
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;

  // The member called `name` of an object, or nullptr.
  const JsonValue* find(std::string_view name) const;
};

// The document in `text`, or nothing when it is not one well-formed JSON
// value (trailing text, nesting deeper than 64 levels and bad escapes included).
std::optional<JsonValue> parse_json(std::string_view text);

}  // namespace zmap
