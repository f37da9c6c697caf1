// Overlapping read-outs of one dosimeter may reach the register from several
// desks at the same moment.  Each file's transaction first takes an advisory
// lock of its dosimeter (pg_advisory_xact_lock, held to the commit), so the
// read-outs of one dosimeter go in one after the other: the second sees the
// records of the first and adds only the rest.  Read-outs of different
// dosimeters never wait for each other, and nothing has to be retried.
#include "export/postgres_archive.h"

#include <cstdio>
#include <map>
#include <tuple>

#include "export/postgres_connection.h"
#include "export/postgres_schema.h"

namespace dz::kex {
namespace {

// Seventeen significant digits are enough for a double to come back from text as the same value.
std::string Real(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// Writes the hex input form of PostgreSQL's bytea: a backslash and x, then two digits a byte, so
// the bytes 0A FF become \x0aff.
std::string Hex(const void* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out = "\\x";
  const auto* b = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[b[i] >> 4];
    out += kDigits[b[i] & 15];
  }
  return out;
}

// A default PgParam is passed as SQL NULL, so a start time that could not be given in words is
// stored as absent and not as an empty string.
PgParam OrNull(const std::string& v) {
  return v.empty() ? PgParam{} : PgParam{v};
}

// The user of each dosimeter: that of its latest read-out (the later import
// where two read-outs carry the same time).
constexpr const char* kDosimeterUsers = R"(
WITH users AS (
  SELECT DISTINCT ON (p.dosimeter) p.dosimeter AS number, o."user"
  FROM readouts o JOIN periods p ON o.period = p.id
  ORDER BY p.dosimeter, o.readout_time DESC, o.id DESC)
)";

// Serves one register over a single connection that it owns. Import gives each file a transaction
// of its own, so a file goes in whole or not at all. List and Span just read, and they do not
// reconnect by themselves when the connection is lost.
class PostgresArchive final : public Archive {
 public:
  explicit PostgresArchive(std::unique_ptr<PgConnection> c) : c_(std::move(c)) {}

  bool Import(const ReadOut& r, const std::string& hash, ImportResult& result,
              std::string& reason) override {
    result = ImportResult{};
    // A connection lost with an earlier file is tried again once for this one.
    if (c_->Lost() && !Reconnect(reason)) return false;
    if (!c_->Exec("BEGIN", reason)) return false;
    std::string ignored;
    if (!ImportInTransaction(r, hash, result, reason)) {
      // The outcome of the rollback goes to `ignored`, so `reason` keeps the error that caused it.
      // On a lost connection there is nothing to send: the server drops an open transaction
      // itself.
      if (!c_->Lost()) c_->Exec("ROLLBACK", ignored);
      // The record counts may have been raised before the failure; they are cleared because
      // nothing of the file was kept.
      result = ImportResult{};
      return false;
    }
    if (!c_->Exec("COMMIT", reason)) {
      // A connection lost at the commit leaves open whether the server
      // committed: asked again, the register says.
      if (c_->Lost()) {
        std::string again;
        PgResult there;
        // The content hash settles the question: the read-out's row is part of the same
        // transaction, so finding it means the commit went through and the counts in `result`
        // stand. Finding none leaves the commit's own error in `reason`. Errors of this second
        // attempt are collected in `again` so as not to overwrite it.
        if (!Reconnect(again) ||
            !c_->Run("SELECT 1 FROM readouts WHERE content_hash = $1", {hash}, &there, again)) {
          reason += "; whether the server committed it before could not be checked (" + again +
                    "): import the file again, which adds nothing twice";
        } else if (there.Rows() == 1) {
          return true;
        }
      }
      result = ImportResult{};
      return false;
    }
    return true;
  }

  // One query gives a row for each dosimeter, the other the dose of the last record in each
  // measuring period. Doses run on within a period, so a dosimeter's total is the sum of those
  // last values.
  bool List(std::vector<DosimeterLine>& lines, std::string& reason) override {
    lines.clear();
    PgResult rows, totals;
    if (!c_->Run((std::string(kDosimeterUsers) + R"(
SELECT d.number, coalesce(u."user", ''),
  (SELECT min(time) FROM records r JOIN periods p ON r.period = p.id WHERE p.dosimeter = d.number),
  (SELECT max(time) FROM records r JOIN periods p ON r.period = p.id WHERE p.dosimeter = d.number),
  (SELECT count(*) FROM readouts o JOIN periods p ON o.period = p.id WHERE p.dosimeter = d.number)
FROM dosimeters d LEFT JOIN users u ON u.number = d.number ORDER BY d.number)")
                     .c_str(),
                 {}, &rows, reason) ||
        !c_->Run(R"(
SELECT p.dosimeter, (SELECT dose_usv FROM records r WHERE r.period = p.id
                     ORDER BY offset_seconds DESC, number DESC LIMIT 1)
FROM periods p ORDER BY p.dosimeter, p.id)",
                 {}, &totals, reason))
      return false;
    int t = 0;
    for (int i = 0; i < rows.Rows(); ++i) {
      DosimeterLine l{static_cast<int>(rows.Int(i, 0)),
                      rows.Text(i, 1),
                      rows.Text(i, 2),
                      rows.Text(i, 3),
                      static_cast<int>(rows.Int(i, 4)),
                      0.0};
      for (; t < totals.Rows() && totals.Int(t, 0) <= l.number; ++t)
        if (totals.Int(t, 0) == l.number && !totals.IsNull(t, 1)) l.totalUsv += totals.Real(t, 1);
      lines.push_back(l);
    }
    return true;
  }

  // In each period the dose of the span is the last value up to `to` less the last value before
  // `from`: 12.5 and 10.0 give 2.5. If the period began within the span there is no earlier value
  // and 0 is taken off; if it has no record up to `to`, it adds nothing.
  bool Span(const std::string& from, const std::string& to, std::optional<int> dosimeter,
            std::vector<SpanDose>& doses, std::string& reason) override {
    doses.clear();
    PgResult rows;
    if (!c_->Run((std::string(kDosimeterUsers) + R"(
SELECT d.number, coalesce(u."user", ''),
  EXISTS (SELECT 1 FROM records r WHERE r.period = p.id AND r.time >= $1 AND r.time <= $2),
  (SELECT dose_usv FROM records r WHERE r.period = p.id AND r.time <= $2
     ORDER BY offset_seconds DESC, number DESC LIMIT 1),
  (SELECT dose_usv FROM records r WHERE r.period = p.id AND r.time < $1
     ORDER BY offset_seconds DESC, number DESC LIMIT 1)
FROM dosimeters d JOIN periods p ON p.dosimeter = d.number
  LEFT JOIN users u ON u.number = d.number
WHERE $3::integer IS NULL OR d.number = $3::integer
ORDER BY d.number, p.id)")
                     .c_str(),
                 {from, to, dosimeter ? PgParam{std::to_string(*dosimeter)} : PgParam{}}, &rows,
                 reason))
      return false;
    // The query's order puts the periods of one dosimeter next to each other, so comparing with
    // the last entry is enough to group them. A dosimeter with no record in the span still gets
    // its entry, with 0 periods.
    for (int i = 0; i < rows.Rows(); ++i) {
      const int number = static_cast<int>(rows.Int(i, 0));
      if (doses.empty() || doses.back().number != number)
        doses.push_back({number, rows.Text(i, 1)});
      // PostgreSQL writes a true boolean as "t" in text results.
      if (rows.Text(i, 2) == "t") ++doses.back().periods;
      if (!rows.IsNull(i, 3))
        doses.back().doseUsv += rows.Real(i, 3) - (rows.IsNull(i, 4) ? 0.0 : rows.Real(i, 4));
    }
    return true;
  }

 private:
  // Connects again and checks the register as at the start.
  bool Reconnect(std::string& reason) {
    // Passes false for init, whatever the archive was first opened with. The register is checked
    // only once the connection is back.
    return c_->Reconnect(reason) && OpenPostgresRegister(*c_, false, reason);
  }

  // Must run between Import's BEGIN and COMMIT, as the advisory lock lasts only as long as the
  // transaction. It returns false at the first error and leaves the undoing to Import's ROLLBACK.
  bool ImportInTransaction(const ReadOut& r, const std::string& hash, ImportResult& result,
                           std::string& reason) {
    const Summary& sum = r.file.summary;
    const std::string number = std::to_string(sum.dosimeter);
    // The first number sets these locks apart from other advisory locks in the database, the
    // second picks the dosimeter. The lock has to come before the hash lookup, or two desks
    // sending the same file could both find it missing.
    if (!c_->Run("SELECT pg_advisory_xact_lock($1, $2)",
                 {std::to_string(kAdvisoryLockClass), number}, nullptr, reason))
      return false;
    PgResult known;
    if (!c_->Run("SELECT id FROM readouts WHERE content_hash = $1", {hash}, &known, reason))
      return false;
    // The same content is already in the register: this counts as success, and Import commits a
    // transaction that inserted nothing.
    if (known.Rows() > 0) {
      result.known = true;
      return true;
    }
    const std::string start = IsoStart(sum.start);
    // A period is recognised by the raw bytes of its start, not by the readable time, which may be
    // empty and is then stored as NULL.
    const std::string startBytes = Hex(sum.start.data(), sum.start.size());
    // An insert that meets an existing row does nothing and would return no id, so the id is
    // fetched by a query of its own, whether the period is new or old.
    PgResult periodRow;
    if (!c_->Run("INSERT INTO dosimeters (number) VALUES ($1) ON CONFLICT DO NOTHING", {number},
                 nullptr, reason) ||
        !c_->Run(R"(
INSERT INTO periods (dosimeter, start_bytes, start_time) VALUES ($1, $2, $3)
ON CONFLICT DO NOTHING)",
                 {number, startBytes, OrNull(start)}, nullptr, reason) ||
        !c_->Run("SELECT id FROM periods WHERE dosimeter = $1 AND start_bytes = $2",
                 {number, startBytes}, &periodRow, reason))
      return false;
    if (periodRow.Rows() != 1) {
      reason = "the measuring period was not found after its insert";
      return false;
    }
    // Kept in both forms: as text for query parameters and as a number for the binary copy.
    const std::string periodId = periodRow.Text(0, 0);
    const int64_t period = periodRow.Int(0, 0);

    // One warning a line, with its line number in front unless that is 0.
    std::string warnings;
    for (const Diagnostic& w : r.warnings)
      warnings += (w.line ? std::to_string(w.line) + ": " : std::string()) + w.text + "\n";
    const Calibration& cal = r.file.calibration;
    const std::string calibration =
        std::to_string(cal.refSensitivity) + " " + std::to_string(cal.refDivider) + " " +
        std::to_string(cal.source) + " " + std::to_string(cal.adjSensitivity) + " " +
        std::to_string(cal.adjDivider);
    // The row goes in even if the file brings no new record, so that its hash makes a later import
    // of the same file known. It is written before the records are compared; if one of them
    // differs, the rollback removes it again.
    if (!c_->Run(
            R"(
INSERT INTO readouts (period, file_name, content_hash, readout_time, start_time, "user", source,
  unit_in_file, total_dose_shown, total_impulses, total_dose_usv, records_kept, stored_records,
  records_in_file, factor_c, calibration, warnings)
VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17))",
            {periodId, r.name, hash, IsoShown(sum.readOut), OrNull(start), UserText(sum),
             sum.source, std::string(UnitName(sum.unit)), sum.doseText,
             std::to_string(sum.totalImpulses), Real(r.totalUsv),
             std::to_string(sum.keepsRecords ? 1 : 0), std::to_string(sum.storedRecords),
             std::to_string(r.records.size()), std::to_string(r.factorC), calibration, warnings},
            nullptr, reason))
      return false;

    // The records of the period already there (from an earlier read-out):
    // each must be the same record in this one; only the rest go in.
    using Key = std::tuple<int64_t, int64_t, int64_t>;  // offset, impulses, special
    std::map<int, Key> archived;
    PgResult rows;
    if (!c_->Run(R"(
SELECT number, offset_seconds, impulses, special_seconds FROM records WHERE period = $1)",
                 {periodId}, &rows, reason))
      return false;
    for (int i = 0; i < rows.Rows(); ++i)
      archived[static_cast<int>(rows.Int(i, 0))] = {rows.Int(i, 1), rows.Int(i, 2), rows.Int(i, 3)};
    PgBinaryRows copy;
    for (const DoseRecord& d : r.records) {
      const Key key{d.offsetSeconds, d.impulses, d.specialSeconds};
      // emplace looks up and inserts in one step: `added` is false when the number is already
      // there, and `at` then points to the stored key. With records 1 to 100 archived and a file
      // of 1 to 120, knownRecords ends at 100 and newRecords at 20. A number repeated within the
      // file meets the same check.
      const auto [at, added] = archived.emplace(d.number, key);
      if (!added) {
        if (at->second != key) {
          reason = "record " + std::to_string(d.number) + " (line " + std::to_string(d.line) +
                   ") differs from record " + std::to_string(d.number) +
                   " of the same measuring period in the archive";
          return false;
        }
        ++result.knownRecords;
        continue;
      }
      ++result.newRecords;
      // The binary format converts nothing: the seven fields must follow in the order of COPY's
      // column list, each in the width of its column.
      copy.Row(7);
      copy.Int8(period);
      copy.Int4(d.number);
      copy.Int8(d.offsetSeconds);
      copy.Text(IsoTime(d.time));
      copy.Int4(d.impulses);
      copy.Float8(d.doseUsv);
      copy.Int4(d.specialSeconds);
    }
    // With no new records no COPY is sent, and the import succeeds with just the read-out's row.
    return copy.Empty() ||
           c_->Copy(
               "COPY records (period, number, offset_seconds, time, impulses, dose_usv, "
               "special_seconds) FROM STDIN (FORMAT binary)",
               copy.End(), reason);
  }

  std::unique_ptr<PgConnection> c_;
};

}  // namespace

// Returns null with a reason when the connection or the register's check fails, and the connection
// is released on the way out. On success the archive takes it over.
std::unique_ptr<Archive> OpenPostgresArchive(const std::string& target, bool init,
                                             std::string& reason) {
  auto c = std::make_unique<PgConnection>();
  if (!c->Connect(target, reason) || !OpenPostgresRegister(*c, init, reason)) return nullptr;
  return std::make_unique<PostgresArchive>(std::move(c));
}

}  // namespace dz::kex
