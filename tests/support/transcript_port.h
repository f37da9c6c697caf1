// A PortService that passes every call on to another one and writes down the
// line as the program saw it, as byte-trace records (text/line_record.h,
// the format of DOZIMETAR_TRACE) and, for short expectations, as `line`:
// "> 6C" for a byte sent, "< 01" for a byte received.  Failed receive attempts
// are counted, not written down.
#pragma once
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/port_service.h"
#include "text/line_record.h"

namespace dz::test {

// The broken-down time of a date and time of day, for stamping trace records.
inline std::tm TraceTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

class TranscriptPort : public PortService {
 public:
  explicit TranscriptPort(PortService& inner) : inner_(inner) {}

  PortStatus Init(int16_t port, uint8_t params) override { return inner_.Init(port, params); }
  PortStatus Send(int16_t port, uint8_t b) override {
    Note(port, LineRecord::Kind::kSent, b);
    return inner_.Send(port, b);
  }
  ReceiveAttempt Receive(int16_t port) override {
    const ReceiveAttempt a = inner_.Receive(port);
    if (a.status == 0) {
      Note(port, LineRecord::Kind::kReceived, a.data);
    } else {
      ++failedAttempts;
    }
    return a;
  }

  // The line since the last Clear, e.g. "> 76 < 7E < 00 < 00".
  std::string line;
  int failedAttempts = 0;
  // Every byte since the last Clear, stamped with `stampTime` and the
  // record's number as its microseconds, so a transcript is the same each run.
  std::vector<LineRecord> records;
  std::tm stampTime = TraceTime(2011, 8, 7, 9, 5, 0);
  void Clear() {
    line.clear();
    records.clear();
    failedAttempts = 0;
  }
  // The records as trace lines, each ended by a line feed.
  std::string Trace() const {
    std::string text;
    for (const LineRecord& r : records) text += FormatLineRecord(r) + "\n";
    return text;
  }

 private:
  void Note(int16_t port, LineRecord::Kind kind, uint8_t b) {
    char text[8];
    std::snprintf(text, sizeof text, "%s%c %02X", line.empty() ? "" : " ",
                  kind == LineRecord::Kind::kSent ? '>' : '<', b);
    line += text;
    records.push_back({LineStamp(stampTime, static_cast<long>(records.size() % 1000000)),
                       "COM" + std::to_string(port + 1), kind, b, ""});
  }

  PortService& inner_;
};

}  // namespace dz::test
