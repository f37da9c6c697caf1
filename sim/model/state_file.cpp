/*
 * Saves an InstrumentState as JSON text and reads it back. Saving builds the whole document in
 * memory and hands it to SaveFile. Loading checks the kind and size of the file, reads it, and
 * passes the text through ParseJson and then through checks of each field. The names and sizes
 * that StateToJson writes must agree with those StateFromJson asks for, so the two have to change
 * together.
 */
#include "model/state_file.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "model/json_reader.h"

namespace dz::sim {
namespace {

constexpr char kFormat[] = "dozimetar-sim state";
// Compared for equality on loading, so raising it makes the reader refuse files written with the
// earlier number.
constexpr int kVersion = 1;

// Writes whole rows only, so `count` must be a multiple of `perRow` or the tail is left out; 128
// bytes at 16 a row give 8 rows. `last` drops the comma after the list, which JSON does not allow
// before the closing brace.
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

// Accepts lower case too, although HexRows writes capitals. The result -1 marks any other
// character.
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
  // Counts across all rows, so the length of a single row does not matter, only the total.
  int n = 0;
  for (const JsonValue& row : v->items) {
    if (row.kind != JsonValue::Kind::String) {
      error = std::string("\"") + name + "\" holds something that is not a hex string";
      return false;
    }
    // Holds the first digit of a pair, or -1 when none is waiting: "3C" stores 3 here, then gives
    // 0x3C. It starts afresh with each row, so a pair cannot be split between two rows.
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
      // Tested before the store, so an overlong list cannot write past the end of `out`.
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
  // Too few bytes are refused as well; otherwise the rest of the memory would silently keep its
  // initial values.
  if (n != count) {
    error = std::string("\"") + name + "\" holds " + std::to_string(n) + " bytes, not " +
            std::to_string(count);
    return false;
  }
  return true;
}

bool ReadByteField(const JsonValue& doc, const char* name, uint8_t& out, std::string& error) {
  const JsonValue* v = doc.Field(name);
  // The range is tested before the cast below, because converting a double that does not fit the
  // integer type is undefined. The floor test turns away fractions such as 97.5.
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
  // Left out when the time is unknown, which StateFromJson reads back as an empty optional.
  if (savedAt) out += "  \"saved_at\": " + std::to_string(*savedAt) + ",\n";
  out += "  \"firmware\": " + std::to_string(s.firmware) + ",\n";
  out += "  \"connect_reply\": " + std::to_string(s.connectReply) + ",\n";
  out += std::string("  \"clock_afternoon\": ") + (s.clockAfternoon ? "true" : "false") + ",\n";
  HexRows(out, "config", s.config.data(), kConfigSize, 16, false);
  HexRows(out, "spare", s.spare.data(), kConfigSize, 16, false);
  HexRows(out, "ram", s.ram.data(), kRamSize, 16, false);
  // One record per row, so each line of the list is one 8-byte record slot.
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
  // Everything is read into a local state, so a failure at any point below leaves the caller's
  // `out` and `savedAt` untouched.
  InstrumentState s;
  // The chain stops at the first field that fails, and `error` describes that one.
  if (!ReadByteField(doc, "firmware", s.firmware, error) ||
      !ReadByteField(doc, "connect_reply", s.connectReply, error) ||
      !ReadHexRows(doc, "config", s.config.data(), kConfigSize, error) ||
      !ReadHexRows(doc, "spare", s.spare.data(), kConfigSize, error) ||
      !ReadHexRows(doc, "ram", s.ram.data(), kRamSize, error) ||
      !ReadHexRows(doc, "events", s.events.data(), kEventMemorySize, error)) {
    return false;
  }
  // Optional: without the field the clock counts as being in the morning half. A field of the
  // wrong type is still an error.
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
    // Checked before the conversion: a double beyond 64 bits does not convert.
    if (!(v->number >= 0 && v->number <= static_cast<double>(kLastSavedAt)) ||
        v->number != std::floor(v->number)) {
      error = "\"saved_at\" is not a time (whole seconds since 1970, at most the year 9999)";
      return false;
    }
    // Whole seconds of this size are exact in a double, so the cast loses nothing.
    at = static_cast<int64_t>(v->number);
  }
  out = s;
  // Assigned even when the document has no time, so a value the caller held from before is
  // cleared.
  savedAt = at;
  return true;
}

bool SaveStateFile(AtomicFileWriter& files, const std::string& path, const InstrumentState& s,
                   std::optional<int64_t> savedAt, std::string& error) {
  FileFailure failure;
  if (SaveFile(files, path, StateToJson(s, savedAt), failure)) return true;
  // The message also tells the user whether an earlier state file survived the failed save, as
  // reported in `failure`.
  error = "cannot save " + path + ": " + failure.reason +
          (failure.olderFileStays ? "; the state file saved before stays as it was"
                                  : "; no state file is written");
  return false;
}

bool LoadStateFile(const std::string& path, InstrumentState& out, std::optional<int64_t>& savedAt,
                   std::string& error) {
  namespace fs = std::filesystem;
  // Returns false so that each check below can set the message and leave in one statement.
  auto cannotRead = [&](const std::string& reason) {
    error = "cannot read " + path + ": " + reason;
    return false;
  };
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec) return cannotRead(ec.message());
  if (fs::is_directory(status))
    return cannotRead(std::make_error_code(std::errc::is_a_directory).message());
  // Turned away before opening, since opening or reading a pipe or device could block.
  if (!fs::is_regular_file(status)) return cannotRead("not a regular file");
  const uintmax_t size = fs::file_size(path, ec);
  if (ec) return cannotRead(ec.message());
  if (size > kMaxStateFileBytes) {
    return cannotRead(std::to_string(size) + " bytes is too large for a state file (at most " +
                      std::to_string(kMaxStateFileBytes / (1024 * 1024)) + " MB)");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return cannotRead(std::strerror(errno));
  // Read with the limit as well: the file may have grown since.
  std::string text(kMaxStateFileBytes + 1, '\0');
  // The buffer is one byte larger than the limit, so filling it proves the file too large. A
  // shorter file ends the read early and sets the fail and end flags, which is normal here; that
  // is why only bad() is tested.
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) return cannotRead(std::strerror(errno));
  // Cuts off the unused zero bytes, which the parser would otherwise report as text after the
  // value.
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxStateFileBytes)
    return cannotRead("it grew beyond the size of a state file");
  if (!StateFromJson(text, out, savedAt, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace dz::sim
