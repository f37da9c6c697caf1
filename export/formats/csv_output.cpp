#include "export/formats/csv_output.h"

#include "text/format.h"

namespace dz::kex {

void AppendCsvField(std::string_view text, std::string& out) {
  // A field a spreadsheet would take for a formula (a user name "=cmd|...")
  // is defused as OWASP describes: a single quote before it, and quoted.
  const bool formula =
      !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
  if (!formula && text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  if (formula) out += '\'';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string Decimal4(double v) {
  return FormatReal(v, 0, 4);
}

void AppendCsvHeader(std::string& out) {
  out +=
      "file,dosimeter,user,record,time,impulses,dose_usv,step_usv,rate_usv_h,kind,"
      "special_seconds,unit_in_file,factor_c,period_start,readout_time,wearer,lower_bound\r\n";
}

void AppendCsvRows(const ReadOut& r, std::string& out) {
  std::string head;
  AppendCsvField(r.name, head);
  head += ',' + std::to_string(r.file.summary.dosimeter) + ',';
  AppendCsvField(UserText(r.file.summary), head);
  head += ',';
  // What tells one read-out and measuring period from another, and lets a
  // reader recompute each dose: factor C, the period's start, the read-out.
  std::string context = std::string(",") + UnitName(r.file.summary.unit) + ',' +
                        std::to_string(r.factorC) + ',' + IsoInstant(r.startInstant) + ',' +
                        IsoLocal(r.readOutInstant) + ',';
  AppendCsvField(UserText(r.file.summary), context);
  for (size_t i = 0; i < r.records.size(); ++i) {
    const DoseRecord& d = r.records[i];
    out += head;
    out += std::to_string(d.number);
    out += ',';
    out += IsoInstant(d.instant);
    out += ',';
    out += std::to_string(d.impulses);
    out += ',';
    out += Decimal4(d.doseUsv);
    out += ',';
    out += Decimal4(d.stepUsv);
    out += ',';
    if (d.rateUsvH) out += Decimal4(*d.rateUsvH);
    out += d.special ? ",special," : ",ordinary,";
    out += std::to_string(d.specialSeconds);
    out += context;
    out += r.saturatedRecord && i >= static_cast<size_t>(*r.saturatedRecord) ? ",true\r\n"
                                                                             : ",false\r\n";
  }
}

}  // namespace dz::kex
