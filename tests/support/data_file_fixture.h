// Data files made for the register's tests: a read-out of dosimeter 7 with
// the records, the wearer, the clocks and the factor C a test needs.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "data/kex_file.h"
#include "export/readout/instant.h"

namespace dz::kex {

// A read-out of dosimeter 7: `records` records one an hour from the start,
// 1000 impulses (38.1 uSv at C = 100) each; the summary's total `extra`
// impulses above the last record's (the dose since it); from record
// `saturateFrom` on, the counter stands at its maximum.
struct Fake {
  std::string start = "1.11.2026. 08:00:00";
  int records = 0;
  std::string user = "Horvat Ivan     ";  // 16 bytes, code page 852
  std::string readOut = "30.11.2026. 10:00:00";
  int32_t extra = 0;
  int saturateFrom = 0;
  int c = 100;  // factor C, from the summary and the readjust sensitivity alike
};

inline std::string DataFile(const Fake& f) {
  const std::string end = "\r\n";
  std::string t = end + "  Dozimetar broj: 7" + end + "  Korisnik: " + f.user + end +
                  "  Startno vrijeme   : " + f.start + end + "  Vrijeme ocitavanja: " + f.readOut +
                  end + "  Instrument je podesen na Cs137" + end;
  auto totalOf = [&](int i) {
    return f.saturateFrom && i >= f.saturateFrom ? kSaturatedTotal : 1000 * i;
  };
  const int32_t total = f.saturateFrom && f.records >= f.saturateFrom
                            ? kSaturatedTotal
                            : totalOf(f.records) + f.extra;
  char dose[80];
  std::snprintf(dose, sizeof dose, "  ukupna doza: %9.1f uSv    %8d impulsa",
                total * static_cast<double>(f.c) / 26214, total);
  const std::string sensitivity = std::to_string(2621440 / f.c);
  t += dose + end + "  " + std::to_string(f.records) +
       " zapisa u memoriji  Brojac: " + std::to_string(f.records) + end +
       "  Osjetljivost: 26214   4   1   " + sensitivity + "   1" + end;
  for (int i = 1; i <= f.records; ++i) {
    EventRecord r;
    const int32_t n = totalOf(i);
    r.bytes = {0, uint8_t(i), 0, 0, uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n), 0};
    t += kex::DataRecordLine(i, r) + end;
  }
  return t;
}

inline std::string DataFile(const std::string& start, int records) {
  Fake f;
  f.start = start;
  f.records = records;
  return DataFile(f);
}

}  // namespace dz::kex
