/*
 * Writes JSON text piece by piece into one string, and parses JSON text into a tree of JsonValue.
 * The writer keeps a stack with one flag per open container, from which before_value works out the
 * comma, line break and indent due before a key or value. The reader is a recursive descent over a
 * single position that only moves forward, and the first mismatch makes the whole parse fail. Both
 * sides check UTF-8 with the same function, but the writer replaces bad bytes where the reader
 * refuses them.
 */
#include "output/json.hpp"

#include <cmath>
#include <cstdio>

#include "numbers.hpp"

namespace zmap {

namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0 when the bytes
// there are not one (overlong forms, surrogates and values past U+10FFFF
// included).
std::size_t utf8_length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return 1;
  std::size_t length = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    // Only the second byte has a narrower range: after 0xE0 a lower one would be overlong, and
    // after 0xED a higher one would encode a surrogate.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    // In the same way 0xF0 needs at least 0x90 to reach U+10000, and 0xF4 at most 0x8F to stay
    // within U+10FFFF.
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid, and the check keeps the reads below in
  // range.
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

// Puts the top bits of the code into the lead byte and six bits into each byte after it. U+00E9
// gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9. Surrogates are not checked here; parse_string
// combines or refuses them first.
void append_utf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::string json_quote(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        ++i;
        continue;
      case '\\':
        out += "\\\\";
        ++i;
        continue;
      case '\b':
        out += "\\b";
        ++i;
        continue;
      case '\f':
        out += "\\f";
        ++i;
        continue;
      case '\n':
        out += "\\n";
        ++i;
        continue;
      case '\r':
        out += "\\r";
        ++i;
        continue;
      case '\t':
        out += "\\t";
        ++i;
        continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
      ++i;
      continue;
    }
    const std::size_t length = utf8_length(text, i);
    if (length == 0) {
      // Only one byte is skipped, so reading resumes at the next one and each bad byte gets a
      // replacement of its own.
      out += "\\ufffd";
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  out += '"';
  return out;
}

// Must run before anything is appended for a key or value. In a new object the first key gets a
// line break and two spaces, the second a comma before them; a value right after its key gets
// nothing, as the key has already done this work.
void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (open_.empty()) return;
  out_ += open_.back() ? ",\n" : "\n";
  open_.back() = true;
  out_.append(2 * open_.size(), ' ');
}

void JsonWriter::begin_object() {
  before_value();
  out_ += '{';
  open_.push_back(false);
}

void JsonWriter::begin_array() {
  before_value();
  out_ += '[';
  open_.push_back(false);
}

// Needs an open container, since back() on an empty stack is undefined. The stack is popped before
// the indent is written, so the bracket lines up with the line that opened it; an empty container
// stays on one line as {} or [].
void JsonWriter::close(char bracket) {
  const bool had_members = open_.back();
  open_.pop_back();
  if (had_members) {
    out_ += '\n';
    out_.append(2 * open_.size(), ' ');
  }
  out_ += bracket;
}

void JsonWriter::end_object() { close('}'); }
void JsonWriter::end_array() { close(']'); }

void JsonWriter::key(std::string_view name) {
  before_value();
  out_ += json_quote(name);
  out_ += ": ";
  // Tells before_value to leave the coming value on the key's line.
  after_key_ = true;
}

void JsonWriter::value(std::string_view text) {
  before_value();
  out_ += json_quote(text);
}

void JsonWriter::value(double number) {
  before_value();
  // JSON has no way to write NaN or infinity.
  out_ += std::isfinite(number) ? format_number(number) : "null";
}

void JsonWriter::value(std::int64_t number) {
  before_value();
  out_ += std::to_string(number);
}

void JsonWriter::unsigned_value(std::uint64_t number) {
  before_value();
  out_ += std::to_string(number);
}

void JsonWriter::value(bool flag) {
  before_value();
  out_ += flag ? "true" : "false";
}

void JsonWriter::null() {
  before_value();
  out_ += "null";
}

// Returns a copy and closes nothing, so every begin must have had its end by now.
std::string JsonWriter::finish() { return out_ + "\n"; }

// When a name occurs twice the first member wins. The pointer leads into members and lasts only
// while that vector is unchanged.
const JsonValue* JsonValue::find(std::string_view name) const {
  if (type != Type::object) return nullptr;
  for (const auto& member : members) {
    if (member.first == name) return &member.second;
  }
  return nullptr;
}

namespace {

// Each parse function starts at pos_ and leaves it just past what it read. After a failure pos_
// and the value are left half done, which is harmless because document() then returns nothing. The
// text is only viewed, so it must outlive the parser.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::optional<JsonValue> document() {
    JsonValue v;
    if (!parse_value(v, 0)) return std::nullopt;
    skip_space();
    if (pos_ != text_.size()) return std::nullopt;
    return v;
  }

 private:
  // Bounds the recursion, so hostile or broken text cannot exhaust the stack. The outermost value
  // has depth 0: 64 nested arrays parse if the innermost is empty, but a number inside that one
  // would be at depth 64 and fails.
  static constexpr int max_depth = 64;

  void skip_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  bool literal(std::string_view word) {
    // substr stops at the end of the text, so a cut-off word compares unequal instead of reading
    // past it.
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool parse_value(JsonValue& v, int depth) {
    if (depth >= max_depth) return false;
    skip_space();
    if (pos_ >= text_.size()) return false;
    switch (text_[pos_]) {
      case '{': return parse_object(v, depth);
      case '[': return parse_array(v, depth);
      case '"': v.type = JsonValue::Type::string; return parse_string(v.string);
      case 't':
        v.type = JsonValue::Type::boolean;
        v.boolean = true;
        return literal("true");
      // The flag is already false, because callers pass in a fresh JsonValue.
      case 'f': v.type = JsonValue::Type::boolean; return literal("false");
      case 'n': v.type = JsonValue::Type::null; return literal("null");
      default: v.type = JsonValue::Type::number; return parse_number_text(v.number);
    }
  }

  bool parse_object(JsonValue& v, int depth) {
    v.type = JsonValue::Type::object;
    ++pos_;
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      skip_space();
      std::string name;
      // A name is required after each comma too, so {"a":1,} is refused.
      if (pos_ >= text_.size() || text_[pos_] != '"' || !parse_string(name)) return false;
      skip_space();
      if (pos_ >= text_.size() || text_[pos_++] != ':') return false;
      JsonValue member;
      if (!parse_value(member, depth + 1)) return false;
      // Members keep their order in the text, and repeated names are all kept.
      v.members.emplace_back(std::move(name), std::move(member));
      skip_space();
      if (pos_ >= text_.size()) return false;
      const char c = text_[pos_++];
      if (c == '}') return true;
      if (c != ',') return false;
    }
  }

  bool parse_array(JsonValue& v, int depth) {
    v.type = JsonValue::Type::array;
    ++pos_;
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      JsonValue item;
      // After a comma a closing bracket ends up in the number reader, which finds no digit, so
      // [1,] is refused.
      if (!parse_value(item, depth + 1)) return false;
      v.items.push_back(std::move(item));
      skip_space();
      if (pos_ >= text_.size()) return false;
      const char c = text_[pos_++];
      if (c == ']') return true;
      if (c != ',') return false;
    }
  }

  static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool hex4(unsigned& code) {
    if (pos_ + 4 > text_.size()) return false;
    code = 0;
    for (int k = 0; k < 4; ++k) {
      const int digit = hex_digit(text_[pos_++]);
      if (digit < 0) return false;
      code = (code << 4) | static_cast<unsigned>(digit);
    }
    return true;
  }

  bool parse_string(std::string& out) {
    ++pos_;  // the opening quote
    while (pos_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      // Control characters may appear in a string only as escapes.
      if (c < 0x20) return false;
      if (c != '\\') {
        const std::size_t length = utf8_length(text_, pos_);
        if (length == 0) return false;
        out.append(text_.substr(pos_, length));
        pos_ += length;
        continue;
      }
      if (++pos_ >= text_.size()) return false;
      const char e = text_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned code = 0;
          if (!hex4(code)) return false;
          // A low surrogate without a high one before it stands for no character.
          if (code >= 0xDC00 && code <= 0xDFFF) return false;
          if (code >= 0xD800 && code <= 0xDBFF) {
            unsigned low = 0;
            if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(out, code);
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  // JSON's number grammar, stricter than the reader of table values.
  bool parse_number_text(double& number) {
    const std::size_t start = pos_;
    const auto digit = [&] {
      return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9';
    };
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    if (!digit()) return false;
    // Nothing but a fraction or exponent may follow a leading zero; in 01 the number ends after
    // the 0, and the caller then refuses the 1.
    if (text_[pos_] == '0') {
      ++pos_;
    } else {
      while (digit()) ++pos_;
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (!digit()) return false;
      while (digit()) ++pos_;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (!digit()) return false;
      while (digit()) ++pos_;
    }
    // The scan above has fixed where the number ends, so the conversion sees only text that fits
    // JSON's grammar.
    const auto value = parse_number(text_.substr(start, pos_ - start));
    if (!value) return false;
    number = *value;
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<JsonValue> parse_json(std::string_view text) { return Parser(text).document(); }

}  // namespace zmap
