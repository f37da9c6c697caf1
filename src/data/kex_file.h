// The .KEX data file, both ways: the words of its summary block, the writer of
// its calibration and record lines (reports/data_file.cpp writes the file
// with them), and the reader that takes a file back into plain values
// (dozimetar-export).  Nothing is derived here; export/read_out.h turns the
// values into doses.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/memory_map.h"

namespace dz::kex {

// The summary block's lines begin so; the reports and the screen show the same
// block (reports/summary.cpp).
inline constexpr std::string_view kNumberPrefix = "  Dozimetar broj: ";
inline constexpr std::string_view kUserPrefix = "  Korisnik: ";
inline constexpr std::string_view kStartPrefix = "  Startno vrijeme   : ";
inline constexpr std::string_view kReadOutPrefix = "  Vrijeme ocitavanja: ";
inline constexpr std::string_view kSourcePrefix = "  Instrument je podesen na ";
inline constexpr std::string_view kDosePrefix = "  ukupna doza: ";
inline constexpr std::string_view kCountMiddle = " zapisa u memoriji  Brojac: ";
inline constexpr std::string_view kStandalone = "  Dozimetar radi kao samostalan instrument.";
inline constexpr std::string_view kCalibrationPrefix = "  Osjetljivost: ";
// What a reader looks for to know a summary and read its number and start,
// whatever the blanks around them: "Dozimetar broj:", "Startno vrijeme   : ".
inline constexpr std::string_view kNumberLabel = kNumberPrefix.substr(2, kNumberPrefix.size() - 3);
inline constexpr std::string_view kStartLabel = kStartPrefix.substr(2);
static_assert(kNumberLabel == "Dozimetar broj:" && kStartLabel == "Startno vrijeme   : ");

// The writer.  "  Osjetljivost: " with the reference and readjust
// sensitivities, their prescaler dividers and the source code, without the
// line end.
std::string CalibrationLine(const EeImage& image);
// The line of record number i, without the line end.
std::string DataRecordLine(int i, const EventRecord& record);

// The reader.

// A remark about a file: its line (1-based; 0 for the file as a whole) and
// what is wrong or unusual there.
struct Diagnostic {
  int line = 0;
  std::string text;
};

enum class Unit { Usv, Mr };

// A calendar date and time as a line of the summary shows it.
struct ShownTime {
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
};

struct Summary {
  uint16_t dosimeter = 0;
  std::string userBytes;  // the 16 bytes of the instrument, code page 852
  StartTime start{};      // year - 1900, month, day, hour, minute, second
  ShownTime readOut;      // the PC clock at the read-out
  std::string source;     // the calibration source label
  Unit unit = Unit::Usv;
  std::string doseText;  // the total dose as printed, without blanks
  int32_t totalImpulses = 0;
  bool keepsRecords = true;
  int storedRecords = 0;      // "N zapisa u memoriji"
  std::string deviceCounter;  // after "Brojac:": a number or "krivi"
  int doseLine = 0, countLine = 0;
};

struct Calibration {
  int32_t refSensitivity = 0, refDivider = 0, source = 0, adjSensitivity = 0, adjDivider = 0;
  int line = 0;
};

// One record line: the numbers as written (the hour offset signed, as the
// file format has it) and the line they stand on.
struct RecordLine {
  int number = 0;
  int hours = 0, minutes = 0, seconds = 0;
  int32_t total = 0;
  int kind = 0;
  int line = 0;
  // The record as the instrument held it, for the program's own arithmetic.
  EventRecord Record() const;
};

struct File {
  Summary summary;
  Calibration calibration;
  std::vector<RecordLine> records;
  std::vector<Diagnostic> notes;  // unusual but readable: the caller warns
};

// Reads the bytes of a data file.  False when it is no data file or a line
// does not parse; `error` then names the line and `out` is not to be used.
bool ReadFile(std::string_view bytes, File& out, Diagnostic& error);

}  // namespace dz::kex
