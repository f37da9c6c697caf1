#include "model/state_file.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "model/json_reader.h"

namespace dz::sim {
namespace {

constexpr char kFormat[] = "dozimetar-sim state";
constexpr int kVersion = 1;

void HexRows(std::string& out, const char* name, const uint8_t* bytes, int count, int perRow,
             bool last) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += "  \"";
  out += name;
  out += "\": [\n";
  for (int row = 0; row < count / perRow; ++row) {
    out += "    \"";
    for (int i = 0; i < perRow; ++i) {
      const uint8_t b = bytes[row * perRow + i];
      if (i) out += ' ';
      out += kDigits[b >> 4];
      out += kDigits[b & 15];
    }
    out += row + 1 < count / perRow ? "\",\n" : "\"\n";
  }
  out += last ? "  ]\n" : "  ],\n";
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads an array of hex rows into exactly `count` bytes.
bool ReadHexRows(const JsonValue& doc, const char* name, uint8_t* out, int count,
                 std::string& error) {
  const JsonValue* v = doc.Field(name);
  if (!v || v->kind != JsonValue::Kind::Array) {
    error = std::string("\"") + name + "\" is missing or not a list of hex rows";
    return false;
  }
  int n = 0;
  for (const JsonValue& row : v->items) {
    if (row.kind != JsonValue::Kind::String) {
      error = std::string("\"") + name + "\" holds something that is not a hex string";
      return false;
    }
    int high = -1;
    for (char c : row.text) {
      if (c == ' ' || c == '\t') {
        if (high >= 0) {
          error = std::string("\"") + name + "\" has a lone hex digit";
          return false;
        }
        continue;
      }
      const int d = HexDigit(c);
      if (d < 0) {
        error = std::string("\"") + name + "\" has a character that is no hex digit";
        return false;
      }
      if (high < 0) {
        high = d;
        continue;
      }
      if (n >= count) {
        error = std::string("\"") + name + "\" holds more than " + std::to_string(count) + " bytes";
        return false;
      }
      out[n++] = static_cast<uint8_t>(high << 4 | d);
      high = -1;
    }
    if (high >= 0) {
      error = std::string("\"") + name + "\" has a lone hex digit";
      return false;
    }
  }
  if (n != count) {
    error = std::string("\"") + name + "\" holds " + std::to_string(n) + " bytes, not " +
            std::to_string(count);
    return false;
  }
  return true;
}

bool ReadByteField(const JsonValue& doc, const char* name, uint8_t& out, std::string& error) {
  const JsonValue* v = doc.Field(name);
  if (!v || v->kind != JsonValue::Kind::Number || v->number < 0 || v->number > 255 ||
      v->number != std::floor(v->number)) {
    error = std::string("\"") + name + "\" is missing or not a number from 0 to 255";
    return false;
  }
  out = static_cast<uint8_t>(v->number);
  return true;
}

}  // namespace

std::string StateToJson(const InstrumentState& s, std::optional<int64_t> savedAt) {
  std::string out = "{\n";
  out += std::string("  \"format\": \"") + kFormat + "\",\n";
  out += "  \"version\": " + std::to_string(kVersion) + ",\n";
  if (savedAt) out += "  \"saved_at\": " + std::to_string(*savedAt) + ",\n";
  out += "  \"firmware\": " + std::to_string(s.firmware) + ",\n";
  out += "  \"connect_reply\": " + std::to_string(s.connectReply) + ",\n";
  out += std::string("  \"clock_afternoon\": ") + (s.clockAfternoon ? "true" : "false") + ",\n";
  HexRows(out, "config", s.config.data(), kConfigSize, 16, false);
  HexRows(out, "spare", s.spare.data(), kConfigSize, 16, false);
  HexRows(out, "ram", s.ram.data(), kRamSize, 16, false);
  HexRows(out, "events", s.events.data(), kEventMemorySize, kRecordBytes, true);
  out += "}\n";
  return out;
}

bool StateFromJson(const std::string& text, InstrumentState& out, std::optional<int64_t>& savedAt,
                   std::string& error) {
  JsonValue doc;
  if (!ParseJson(text, doc, error)) {
    error = "not a JSON document: " + error;
    return false;
  }
  if (doc.kind != JsonValue::Kind::Object) {
    error = "not a JSON object";
    return false;
  }
  const JsonValue* format = doc.Field("format");
  if (!format || format->kind != JsonValue::Kind::String || format->text != kFormat) {
    error = std::string("\"format\" is not \"") + kFormat + "\"";
    return false;
  }
  const JsonValue* version = doc.Field("version");
  if (!version || version->kind != JsonValue::Kind::Number || version->number != kVersion) {
    error = "\"version\" is not " + std::to_string(kVersion);
    return false;
  }
  InstrumentState s;
  if (!ReadByteField(doc, "firmware", s.firmware, error) ||
      !ReadByteField(doc, "connect_reply", s.connectReply, error) ||
      !ReadHexRows(doc, "config", s.config.data(), kConfigSize, error) ||
      !ReadHexRows(doc, "spare", s.spare.data(), kConfigSize, error) ||
      !ReadHexRows(doc, "ram", s.ram.data(), kRamSize, error) ||
      !ReadHexRows(doc, "events", s.events.data(), kEventMemorySize, error)) {
    return false;
  }
  if (const JsonValue* pm = doc.Field("clock_afternoon")) {
    if (pm->kind != JsonValue::Kind::Bool) {
      error = "\"clock_afternoon\" is not true or false";
      return false;
    }
    s.clockAfternoon = pm->boolean;
  }
  std::optional<int64_t> at;
  if (const JsonValue* v = doc.Field("saved_at")) {
    if (v->kind != JsonValue::Kind::Number) {
      error = "\"saved_at\" is not a number";
      return false;
    }
    at = static_cast<int64_t>(v->number);
  }
  out = s;
  savedAt = at;
  return true;
}

bool SaveStateFile(const std::string& path, const InstrumentState& s,
                   std::optional<int64_t> savedAt, std::string& error) {
  const std::string text = StateToJson(s, savedAt);
  const std::string temp = path + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    error = "cannot write " + temp + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const int writeErrno = errno;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    error = "cannot write " + temp + ": " + std::strerror(written ? errno : writeErrno);
    std::remove(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot rename " + temp + " to " + path + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

bool LoadStateFile(const std::string& path, InstrumentState& out, std::optional<int64_t>& savedAt,
                   std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (!StateFromJson(text.str(), out, savedAt, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace dz::sim
