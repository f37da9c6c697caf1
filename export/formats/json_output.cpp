/*
 * Builds one JSON document from the read-outs that succeeded and the files that failed.
 * JsonDocument writes the frame and the two lists, AppendReadOut one object per read-out, and
 * AppendRecord and Warnings the lists inside it. The text is put together by hand, indentation
 * included, so each function leaves the comma after its object to its caller. Names and free text
 * must pass through JsonString, which quotes and escapes them.
 */
#include "export/formats/json_output.h"

#include <cstdio>

#include "export/formats/csv_output.h"
#include "export/readout/name_text.h"
#include "text/utf8.h"

namespace dz::kex {
namespace {

// The comma goes before each entry but the first, which leaves none trailing. An empty list closes
// at once as "[]", without a line break inside.
std::string Warnings(const std::vector<Diagnostic>& list) {
  std::string out = "[";
  for (size_t i = 0; i < list.size(); ++i) {
    out += i ? ",\n        " : "\n        ";
    out += "{\"line\": " + std::to_string(list[i].line) +
           ", \"text\": " + JsonString(list[i].text) + "}";
  }
  return out + (list.empty() ? "]" : "\n      ]");
}

// `lowerBound` comes from the caller because it depends on the record's place in the read-out, not
// on the record alone.
void AppendRecord(const DoseRecord& d, bool lowerBound, std::string& out) {
  out += "{\"record\": " + std::to_string(d.number);
  // An empty text from IsoInstant means there is no time to give; it is written as null, so a
  // reader need not treat "" as a date.
  const std::string time = IsoInstant(d.instant);
  out += ", \"time\": " + (time.empty() ? std::string("null") : JsonString(time));
  out += ", \"impulses\": " + std::to_string(d.impulses);
  // Decimal4 suits JSON as it is, with '.' as the point; the decimal mark of a CsvStyle must not
  // reach these figures.
  out += ", \"dose_usv\": " + Decimal4(d.doseUsv);
  out += ", \"step_usv\": " + Decimal4(d.stepUsv);
  out += ", \"rate_usv_h\": " + (d.rateUsvH ? Decimal4(*d.rateUsvH) : std::string("null"));
  out += d.special ? ", \"kind\": \"special\"" : ", \"kind\": \"ordinary\"";
  out += ", \"special_seconds\": " + std::to_string(d.specialSeconds);
  out += lowerBound ? ", \"lower_bound\": true}" : ", \"lower_bound\": false}";
}

void AppendReadOut(const ReadOut& r, std::string& out) {
  const Summary& s = r.file.summary;
  const Calibration& c = r.file.calibration;
  const std::string start = IsoInstant(r.startInstant);
  out += "    {\n";
  out += "      \"file\": " + JsonString(r.name) + ",\n";
  // JsonString replaces bytes that are not UTF-8, so two different names could read the same
  // above. The hex keeps the exact bytes, and the key appears just for such names.
  if (!IsUtf8(r.name)) out += "      \"file_name_bytes\": \"" + HexBytes(r.name) + "\",\n";
  out += "      \"dosimeter\": " + std::to_string(s.dosimeter) + ",\n";
  out += "      \"user\": " + JsonString(UserText(s)) + ",\n";
  out += "      \"start\": " + (start.empty() ? std::string("null") : JsonString(start)) + ",\n";
  out += "      \"read_out\": " + JsonString(IsoLocal(r.readOutInstant)) + ",\n";
  out += "      \"wearer\": " + JsonString(UserText(s)) + ",\n";
  out += "      \"source\": " + JsonString(s.source) + ",\n";
  out += "      \"unit_in_file\": " + JsonString(UnitName(s.unit)) + ",\n";
  out += "      \"total_dose_shown\": " + JsonString(s.doseText) + ",\n";
  out += "      \"total_impulses\": " + std::to_string(s.totalImpulses) + ",\n";
  out += "      \"total_dose_usv\": " + Decimal4(r.totalUsv) + ",\n";
  // The std::string is needed: the literal and the chosen "true" or "false" are both char
  // pointers, which + can't join.
  out += std::string("      \"records_kept\": ") + (s.keepsRecords ? "true" : "false") + ",\n";
  out += "      \"stored_records\": " + std::to_string(s.storedRecords) + ",\n";
  out += "      \"device_counter\": " + JsonString(s.deviceCounter) + ",\n";
  out += "      \"calibration\": {\"reference_sensitivity\": " + std::to_string(c.refSensitivity) +
         ", \"reference_divider\": " + std::to_string(c.refDivider) +
         ", \"source_code\": " + std::to_string(c.source) +
         ", \"readjust_sensitivity\": " + std::to_string(c.adjSensitivity) +
         ", \"readjust_divider\": " + std::to_string(c.adjDivider) + "},\n";
  out += "      \"factor_c\": " + std::to_string(r.factorC) + ",\n";
  out += "      \"warnings\": " + Warnings(r.warnings) + ",\n";
  out += "      \"records\": [";
  for (size_t i = 0; i < r.records.size(); ++i) {
    out += i ? ",\n        " : "\n        ";
    // The same rule as the lower_bound column of ReadOutsTable: the record at the saturated index
    // and those after it are lower bounds. An index of 0 marks the whole list.
    AppendRecord(r.records[i], r.saturatedRecord && i >= static_cast<size_t>(*r.saturatedRecord),
                 out);
  }
  out += r.records.empty() ? "]\n" : "\n      ]\n";
  out += "    }";
}

}  // namespace

std::string JsonString(std::string_view raw) {
  // JSON is UTF-8: a byte that is none (a file name of another code page) is U+FFFD.
  const std::string text = ValidUtf8(raw);
  // The bytes are taken as unsigned: as a signed char, a byte of a letter such as "č" would be
  // negative, fall under the 0x20 test below and be escaped instead of copied.
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Both lists are written even when empty, so a reader finds "files" and "errors" in each document.
// A failed file appears with its line and text under "errors" and doesn't stop the others.
std::string JsonDocument(const std::vector<ReadOut>& readOuts,
                         const std::vector<FailedFile>& failed) {
  std::string out = "{\n  \"format\": \"dozimetar-export\",\n  \"version\": 1,\n  \"files\": [";
  for (size_t i = 0; i < readOuts.size(); ++i) {
    out += i ? ",\n" : "\n";
    AppendReadOut(readOuts[i], out);
  }
  out += readOuts.empty() ? "],\n" : "\n  ],\n";
  out += "  \"errors\": [";
  for (size_t i = 0; i < failed.size(); ++i) {
    out += i ? ",\n    " : "\n    ";
    // The name's bytes are added on the same condition as in AppendReadOut, so a file can be
    // matched by its exact name in either list.
    out +=
        "{\"file\": " + JsonString(failed[i].name) +
        (IsUtf8(failed[i].name) ? ""
                                : ", \"file_name_bytes\": \"" + HexBytes(failed[i].name) + "\"") +
        ", \"line\": " + std::to_string(failed[i].error.line) +
        ", \"text\": " + JsonString(failed[i].error.text) + "}";
  }
  out += failed.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

}  // namespace dz::kex
