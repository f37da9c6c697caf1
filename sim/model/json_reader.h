// A small JSON reader for the simulator's own state file: objects, arrays,
// strings, numbers, true, false and null; enough to read what we write.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dz::sim {

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> fields;

  // The named field of an object, or null when absent.
  const JsonValue* Field(const std::string& name) const;
};

// Parses `text`; on failure returns false with `error` naming the place and
// leaves `out` unspecified.
bool ParseJson(std::string_view text, JsonValue& out, std::string& error);

}  // namespace dz::sim
