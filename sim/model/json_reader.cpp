/*
 * Turns JSON text into a tree of JsonValue by recursive descent. Document starts Value, which
 * picks a reader by the first character, and Array and Object call back into Value for what they
 * hold. The readers share one position in the text and leave it just past what they took. A
 * failure stores its message and unwinds as false without moving the position further, so Document
 * can report the offset where reading stopped.
 */
#include "model/json_reader.h"

#include <cstdlib>

namespace dz::sim {
namespace {

class Parser {
 public:
  // Keeps a view and no copy, so the text must outlive the parser.
  explicit Parser(std::string_view t) : t_(t) {}

  bool Document(JsonValue& out, std::string& error) {
    if (!Value(out, 0)) {
      error = error_ + " at offset " + std::to_string(pos_);
      return false;
    }
    Space();
    // Only white space may follow the value: "{} x" fails at offset 3.
    if (pos_ != t_.size()) {
      error = "text after the value at offset " + std::to_string(pos_);
      return false;
    }
    return true;
  }

 private:
  void Space() {
    while (pos_ < t_.size() &&
           (t_[pos_] == ' ' || t_[pos_] == '\n' || t_[pos_] == '\r' || t_[pos_] == '\t')) {
      ++pos_;
    }
  }
  bool Fail(const char* what) {
    error_ = what;
    return false;
  }
  bool Literal(std::string_view word) {
    // substr stops at the end of the text, so a cut-off "tru" simply compares unequal. Letters
    // after a full word are left for the caller to reject.
    if (t_.substr(pos_, word.size()) != word) return Fail("unknown word");
    pos_ += word.size();
    return true;
  }

  bool Value(JsonValue& v, int depth) {
    // Bounds the recursion, and with it the stack a deeply nested text can use. The outermost
    // value has depth 0, so a value inside 32 containers still passes.
    if (depth > 32) return Fail("nested too deep");
    Space();
    if (pos_ >= t_.size()) return Fail("unexpected end");
    const char c = t_[pos_];
    if (c == '{') return Object(v, depth);
    if (c == '[') return Array(v, depth);
    if (c == '"') {
      v.kind = JsonValue::Kind::String;
      return String(v.text);
    }
    if (c == 't' || c == 'f') {
      v.kind = JsonValue::Kind::Bool;
      v.boolean = c == 't';
      return Literal(c == 't' ? "true" : "false");
    }
    if (c == 'n') {
      v.kind = JsonValue::Kind::Null;
      return Literal("null");
    }
    return Number(v);
  }

  bool Number(JsonValue& v) {
    const size_t begin = pos_;
    // Gathers anything that looks like part of a number and leaves the judging to strtod. "1-2" is
    // gathered whole, strtod stops at the minus, and the end pointer check below refuses it.
    while (pos_ < t_.size() &&
           std::string_view("+-0123456789.eE").find(t_[pos_]) != std::string_view::npos) {
      ++pos_;
    }
    if (pos_ == begin) return Fail("unexpected character");
    // strtod needs a terminating zero, which a view into the text does not have.
    const std::string digits(t_.substr(begin, pos_ - begin));
    char* end = nullptr;
    v.kind = JsonValue::Kind::Number;
    v.number = std::strtod(digits.c_str(), &end);
    if (end != digits.c_str() + digits.size()) return Fail("bad number");
    return true;
  }

  bool String(std::string& out) {
    ++pos_;  // opening quote
    while (pos_ < t_.size()) {
      const char c = t_[pos_++];
      if (c == '"') return true;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (pos_ >= t_.size()) break;
      const char e = t_[pos_++];
      switch (e) {
        case 'n':
          out.push_back('\n');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'u': {
          if (pos_ + 4 > t_.size()) return Fail("short \\u escape");
          const std::string hex(t_.substr(pos_, 4));
          pos_ += 4;
          const unsigned long code = std::strtoul(hex.c_str(), nullptr, 16);
          // Our files only carry bytes; a code above 0xFF is not one of ours.
          if (code > 0xFF) return Fail("\\u escape beyond one byte");
          out.push_back(static_cast<char>(code));
          break;
        }
        default:
          // Covers the escaped quote, backslash and slash, which stand for themselves.
          out.push_back(e);
          break;
      }
    }
    return Fail("unterminated string");
  }

  bool Array(JsonValue& v, int depth) {
    v.kind = JsonValue::Kind::Array;
    ++pos_;
    Space();
    // An empty array has to be caught before the loop, which demands a value each round. For the
    // same reason "[1,]" fails: Value meets the bracket after the comma.
    if (pos_ < t_.size() && t_[pos_] == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      JsonValue item;
      if (!Value(item, depth + 1)) return false;
      v.items.push_back(std::move(item));
      Space();
      if (pos_ >= t_.size()) return Fail("unterminated array");
      if (t_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (t_[pos_] == ']') {
        ++pos_;
        return true;
      }
      return Fail("expected , or ]");
    }
  }

  bool Object(JsonValue& v, int depth) {
    v.kind = JsonValue::Kind::Object;
    ++pos_;
    Space();
    if (pos_ < t_.size() && t_[pos_] == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      Space();
      if (pos_ >= t_.size() || t_[pos_] != '"') return Fail("expected a field name");
      std::string name;
      if (!String(name)) return false;
      Space();
      if (pos_ >= t_.size() || t_[pos_] != ':') return Fail("expected :");
      ++pos_;
      JsonValue item;
      if (!Value(item, depth + 1)) return false;
      // When a name occurs twice, the later value replaces the earlier one.
      v.fields[name] = std::move(item);
      Space();
      if (pos_ >= t_.size()) return Fail("unterminated object");
      if (t_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (t_[pos_] == '}') {
        ++pos_;
        return true;
      }
      return Fail("expected , or }");
    }
  }

  std::string_view t_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace

const JsonValue* JsonValue::Field(const std::string& name) const {
  // A value that is not an object has no fields and gives null too. The pointer leads into this
  // value's own map and is good only while that entry exists.
  const auto it = fields.find(name);
  return it == fields.end() ? nullptr : &it->second;
}

bool ParseJson(std::string_view text, JsonValue& out, std::string& error) {
  // The readers append to text and items without clearing them, so leftovers from an earlier parse
  // would mix with the new result.
  out = JsonValue{};
  return Parser(text).Document(out, error);
}

}  // namespace dz::sim
