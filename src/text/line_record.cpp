/*
 * Writes and reads trace lines as words separated by single blanks: date, time, port, kind, then a
 * byte for TX and RX, and last a free note. The parser takes words off the front in that same
 * order and keeps what is left as the note, blanks included. A change to the layout therefore has
 * to be made in both FormatLineRecord and ParseLineRecord.
 */
#include "text/line_record.h"

#include <cstdio>

namespace dz {
namespace {

// The next blank-separated word of `rest`, taken off its front.
std::string_view TakeWord(std::string_view& rest) {
  // Only one blank is consumed, so two in a row yield an empty word, which the parser's checks
  // then refuse. Without a blank the whole rest is the word.
  const size_t end = rest.find(' ');
  const std::string_view word = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  return word;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string LineStamp(const std::tm& local, long microseconds) {
  char buf[64];
  // A tm counts years from 1900 and months from 0. The microseconds are padded to six digits, 42
  // becoming 000042, because the parser expects a time of exactly 15 characters.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%06ld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                microseconds);
  return buf;
}

std::string FormatLineRecord(const LineRecord& r) {
  std::string line = r.stamp + " " + r.port + " ";
  if (r.kind == LineRecord::Kind::kEvent) return line + "-- " + r.note;
  char byte[8];
  std::snprintf(byte, sizeof byte, "%s %02X", r.kind == LineRecord::Kind::kSent ? "TX" : "RX",
                r.byte);
  line += byte;
  if (!r.note.empty()) line += " " + r.note;
  return line;
}

bool ParseLineRecord(std::string_view line, LineRecord& out) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  std::string_view rest = line;
  const std::string_view date = TakeWord(rest);
  const std::string_view time = TakeWord(rest);
  const std::string_view port = TakeWord(rest);
  const std::string_view kind = TakeWord(rest);
  if (date.size() != 10 || time.size() != 15 || port.empty()) return false;
  // Filled aside and copied to out only on success, so an early return leaves the caller's record
  // alone. Its kind starts as kEvent, which the "--" branch relies on.
  LineRecord r;
  r.stamp = std::string(date) + " " + std::string(time);
  r.port = port;
  if (kind == "--") {
    r.note = rest;
    out = r;
    return true;
  }
  if (kind != "TX" && kind != "RX") return false;
  const std::string_view hex = TakeWord(rest);
  if (hex.size() != 2 || HexDigit(hex[0]) < 0 || HexDigit(hex[1]) < 0) return false;
  r.kind = kind == "TX" ? LineRecord::Kind::kSent : LineRecord::Kind::kReceived;
  // "6F" gives 6 and 15, joined as 6 * 16 + 15 = 111.
  r.byte = static_cast<uint8_t>(HexDigit(hex[0]) << 4 | HexDigit(hex[1]));
  r.note = rest;
  out = r;
  return true;
}

}  // namespace dz
