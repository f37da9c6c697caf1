// What dozimetar-export writes: CSV rows and quoting, the JSON document, and
// the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "export/cli/options.h"
#include "export/formats/csv_output.h"
#include "export/formats/json_output.h"
#include "export/formats/xlsx_output.h"
#include "export/readout/local_time.h"
#include "support/temp_dir.h"
#include "support/zone_scope.h"

namespace dz::kex {
namespace {

// A read-out of two records, the second special and at the same offset.
ReadOut Sample(const std::string& name, const std::string& start = "1.11.2026. 08:00:00") {
  const std::string text =
      "\r\n  Dozimetar broj: 42\r\n  Korisnik: Kova\x9F, \"Ana\"    \r\n"
      "  Startno vrijeme   : " +
      start +
      "\r\n"
      "  Vrijeme ocitavanja: 30.11.2026. 10:00:00\r\n"
      "  Instrument je podesen na Cs137\r\n"
      "  ukupna doza:     100.0 uSv       26214 impulsa\r\n"
      "  2 zapisa u memoriji  Brojac: 2\r\n"
      "  Osjetljivost: 26214   4   1   26214   1\r\n"
      "  1:     1  0  0     2621   0\r\n"
      "  2:     1  0  0     2621  12\r\n";
  ReadOut r;
  Diagnostic error;
  EXPECT_TRUE(ReadReadOut(name, text, r, error)) << error.text;
  return r;
}

TEST(ExportCsv, HeaderRowsQuotingAndEmptyRate) {
  test::ZoneScope zone("UTC");
  const std::string csv = TableCsv(ReadOutsTable({Sample("a,\"b\".KEX")}));
  const std::string context =
      ",uSv,100,2026-11-01T08:00:00+00:00,2026-11-30T10:00:00+00:00,\"Kovač, \"\"Ana\"\"\",false";
  EXPECT_EQ(csv,
            "file,dosimeter,user,record,time,impulses,dose_usv,step_usv,rate_usv_h,kind,"
            "special_seconds,unit_in_file,factor_c,period_start,readout_time,wearer,"
            "lower_bound\r\n"
            "\"a,\"\"b\"\".KEX\",42,\"Kovač, \"\"Ana\"\"\",1,2026-11-01T09:00:00+00:00,2621,"
            "9.9985,9.9985,9.9985,ordinary,0" +
                context +
                "\r\n"
                "\"a,\"\"b\"\".KEX\",42,\"Kovač, \"\"Ana\"\"\",2,2026-11-01T09:00:00+00:00,2621,"
                "9.9985,0.0000,,special,12" +
                context + "\r\n");
}

TEST(ExportCsv, UnknownDateLeavesTheTimeEmpty) {
  const std::string csv = TableCsv(ReadOutsTable({Sample("x.KEX", "1.0.2026. 08:00:00")}));
  EXPECT_NE(csv.find(",1,,2621,"), std::string::npos) << csv;
}

TEST(ExportJson, DocumentHoldsSummaryRecordsWarningsAndErrors) {
  ReadOut r = Sample("x.KEX", "1.0.2026. 08:00:00");
  const std::string json = JsonDocument({r}, {{"bad.KEX", {3, "a \"broken\" line"}}});
  for (const char* part :
       {"\"format\": \"dozimetar-export\"", "\"dosimeter\": 42", "\"user\": \"Kovač, \\\"Ana\\\"\"",
        "\"start\": null", "\"unit_in_file\": \"uSv\"", "\"factor_c\": 100",
        "{\"line\": 0, \"text\": \"the start time's month 0 is no month",
        "{\"record\": 1, \"time\": null, \"impulses\": 2621, \"dose_usv\": 9.9985",
        "\"rate_usv_h\": null, \"kind\": \"special\", \"special_seconds\": 12, \"lower_bound\": "
        "false}",
        "{\"file\": \"bad.KEX\", \"line\": 3, \"text\": \"a \\\"broken\\\" line\"}"}) {
    EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
  }
  EXPECT_EQ(JsonString(std::string("\x01\t\\", 3)), "\"\\u0001\\t\\\\\"");
}

TEST(ExportOptions, UsageErrorsAndValidCombinations) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
  } cases[] = {
      {{"a.KEX", "b.KEX"}, true},
      {{"--json", "-o", "out.json", "a.KEX"}, true},
      {{"--archive", "A", "a.KEX"}, true},
      {{"--archive", "A", "--list", "--csv"}, true},
      {{"--archive", "A", "--people"}, true},
      {{"--archive", "A", "--backup", "B"}, true},
      {{"--backup", "B"}, false},
      {{"--archive", "A", "--backup", "B", "a.KEX"}, false},
      {{"--archive", "A", "--backup", "B", "--check"}, false},
      {{"--archive", "A", "--backup", "B", "-o", "C"}, false},
      {{"--archive", "A", "--backup", ""}, false},
      {{"--archive", "A", "--period", "2026-11-01..2026-11-30", "--by", "wearer", "--wearer", "X"},
       true},
      {{"--archive", "A", "--people", "--list"}, false},
      {{"--archive", "A", "--people", "--wearer", "X"}, false},
      {{"--archive", "A", "--period", "2026-11-01..2026-11-30", "--by", "month"}, false},
      {{"--archive", "A", "--period", "2026-11-01..2026-11-30", "--by", "person"}, true},
      // Persons and corrections.
      {{"--archive", "A", "--person-add", "P7", "Čačić Đuro", "--oib", "69435151530"}, true},
      {{"--archive", "A", "--person-add", "P7", "Čačić Đuro", "--oib", "69435151531"}, false},
      {{"--archive", "A", "--person-add", "P7"}, false},
      {{"--archive", "A", "--person-add", " ", "Ana"}, false},
      {{"--person-add", "P7", "Ana"}, false},
      {{"--archive", "A", "--person-name", "P7", "Cacic Duro", "--from", "2026-07-01", "--to",
        "2026-09-30"},
       true},
      {{"--archive", "A", "--person-name", "P7", "X", "--from", "2026-09-30", "--to", "2026-07-01"},
       false},
      {{"--archive", "A", "--person-add", "P7", "Ana", "--from", "2026-07-01"}, false},
      {{"--archive", "A", "--person-name", "P7", "Novak Ivo", "--dosimeter", "102"}, true},
      {{"--archive", "A", "--person-add", "P7", "Ana", "--dosimeter", "102"}, false},
      {{"--archive", "A", "--persons", "--csv", "-o", "p.csv"}, true},
      {{"--archive", "A", "--persons", "--people"}, false},
      {{"--archive", "A", "--reassign", "102", "--read-out", "2026-03-02T09:30", "--to-wearer",
        "Šimić Ana", "--reason", "missed hand-over"},
       true},
      {{"--archive", "A", "--reassign", "102", "--period", "2026-05-01..2026-09-30", "--to-person",
        "P3", "--reason", "wore it", "--now", "2026-10-01"},
       true},
      {{"--archive", "A", "--reassign", "102", "--read-out", "2026-03-02T09:30", "--to-wearer",
        "X"},
       false},  // no reason
      {{"--archive", "A", "--reassign", "102", "--read-out", "2026-03-02T09:30", "--to-wearer", "X",
        "--reason", " "},
       false},
      {{"--archive", "A", "--reassign", "102", "--to-wearer", "X", "--reason", "r"}, false},
      {{"--archive", "A", "--reassign", "102", "--read-out", "2026-03-02", "--period",
        "2026-03-01..2026-03-02", "--to-wearer", "X", "--reason", "r"},
       false},
      {{"--archive", "A", "--reassign", "102", "--read-out", "2026-03-02", "--to-wearer", "X",
        "--to-person", "P3", "--reason", "r"},
       false},
      {{"--archive", "A", "--reassign", "102", "--read-out", "2026-03-02", "--to-wearer", "X",
        "--reason", "r", "-o", "x"},
       false},
      {{"--archive", "A", "--undo", "1", "--reason", "wrong read-out"}, true},
      {{"--archive", "A", "--undo", "0", "--reason", "r"}, false},
      {{"--archive", "A", "--undo", "1"}, false},
      {{"--archive", "A", "--corrections", "--csv"}, true},
      {{"--archive", "A", "--assignments", "--dosimeter", "102"}, true},
      {{"--archive", "A", "--assignments", "--reason", "r"}, false},
      {{"--archive", "A", "--people", "--reason", "r"}, false},
      {{"--archive", "A", "--period", "2026-11-01..2026-11-30", "--dosimeter", "7"}, true},
      {{"--archive", "A", "--period", "2026-11-01T08:00..2026-11-01T12:30:15"}, true},
      {{"--help"}, true},
      {{}, false},
      {{"-o"}, false},
      {{"--frobnicate", "a.KEX"}, false},
      {{"--list"}, false},
      {{"--archive", "A", "--list", "a.KEX"}, false},
      {{"--archive", "A", "--period", "2026-11-30..2026-11-01"}, false},
      {{"--archive", "A", "--period", "2026-13-01..2026-11-01"}, false},
      {{"--archive", "A", "--period", "2026-11-01"}, false},
      {{"--archive", "A", "--list", "--period", "2026-11-01..2026-11-02"}, false},
      {{"--archive", "A", "--dosimeter", "70000", "--period", "2026-11-01..2026-11-02"}, false},
      {{"--csv", "a.KEX"}, false},
      {{"--archive", "A", "--json", "a.KEX"}, false},
  };
  for (const Case& c : cases) {
    Options o;
    std::string error;
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(ParseOptions(c.args, o, error), c.ok) << joined << ": " << error;
    EXPECT_EQ(error.empty(), c.ok) << joined;
  }
  test::ZoneScope zone("UTC");
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"--archive", "A", "--period", "2026-11-01..2026-11-30"}, o, error));
  EXPECT_EQ(IsoUtc(o.periodFrom), "2026-11-01T00:00:00Z");
  EXPECT_EQ(IsoUtc(o.periodTo), "2026-11-30T23:59:59Z");
}

}  // namespace
TEST(ExportCsv, ExcelStyleSeparatesBySemicolonsWithDecimalCommasAfterAByteOrderMark) {
  test::ZoneScope zone("UTC");
  Table t{"t", {"name", "dose_usv", "count", "at", "bound", "flag"}, {}};
  t.rows.push_back({TextCell("Kovač; Ana"), DecimalCell(1.23456), IntegerCell(-7),
                    TimeCell(Instant{0}), FlagCell(true), BitCell(false)});
  t.rows.push_back({TextCell("=1+2"), DecimalCell(0), Cell{}, TimeCell(std::nullopt),
                    FlagCell(false), BitCell(true)});
  EXPECT_EQ(TableCsv(t, kExcelCsv),
            "\xEF\xBB\xBFname;dose_usv;count;at;bound;flag\r\n"
            "\"Kovač; Ana\";1,2346;-7;1970-01-01T00:00:00+00:00;true;0\r\n"
            "\"'=1+2\";0,0000;;;false;1\r\n");
  // The plain CSV quotes a ',' and leaves a ';' as it is.
  EXPECT_EQ(TableCsv(t),
            "name,dose_usv,count,at,bound,flag\r\n"
            "Kovač; Ana,1.2346,-7,1970-01-01T00:00:00+00:00,true,0\r\n"
            "\"'=1+2\",0.0000,,,false,1\r\n");
}

TEST(ExportXlsx, OnlyANameEndingInXlsxIsASpreadsheet) {
  for (const auto& [path, sheet] :
       std::vector<std::pair<std::string, bool>>{{"a.xlsx", true},
                                                 {"C:\\D\\A.XLSX", true},
                                                 {"x.Xlsx", true},
                                                 {".xlsx", false},
                                                 {"a.xls", false},
                                                 {"a.xlsx.csv", false},
                                                 {"xlsx", false},
                                                 {"", false}})
    EXPECT_EQ(IsXlsxPath(path), sheet) << path;
}

TEST(ExportXlsx, ATableLongerThanASheetIsRefusedNotCut) {
  Table t{"records", {"n"}, {}};
  t.rows.push_back({IntegerCell(1)});
  std::string bytes, reason;
  ASSERT_TRUE(XlsxWorkbook(t, bytes, reason)) << reason;
  EXPECT_EQ(bytes.substr(0, 2), "PK");  // a zip, as every .xlsx is
  t.rows.resize(1048576);
  bytes.clear();
  EXPECT_FALSE(XlsxWorkbook(t, bytes, reason));
  EXPECT_EQ(reason.rfind("1048576 rows are more than a spreadsheet holds", 0), 0) << reason;
  EXPECT_TRUE(bytes.empty());
}

// The system's temporary folder set to `folder` while the scope lives.
class TemporaryFolderScope {
 public:
  explicit TemporaryFolderScope(const std::filesystem::path& folder) {
#ifdef _WIN32
    if (const wchar_t* old = _wgetenv(L"TMP")) before_ = old;
    _wputenv_s(L"TMP", folder.wstring().c_str());
#else
    if (const char* old = std::getenv("TMPDIR")) before_ = old;
    setenv("TMPDIR", folder.c_str(), 1);
#endif
  }
  ~TemporaryFolderScope() {
#ifdef _WIN32
    _wputenv_s(L"TMP", before_.c_str());
#else
    if (before_.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", before_.c_str(), 1);
#endif
  }

 private:
  std::filesystem::path::string_type before_;
};

TEST(ExportXlsx, ATemporaryFolderOfCroatianLettersServesTheLibrary) {
  // The library opens its files by narrow names; on Windows the folder is
  // given by its short name.
  test::TempDir dir("dz-xlsx-");
  const std::filesystem::path folder =
      std::filesystem::path(dir.path()) / std::filesystem::path(u8"Privremeno čćžšđ");
  std::filesystem::create_directory(folder);
  TemporaryFolderScope scope(folder);
  Table t{"records", {"wearer"}, {{TextCell("Đurić Željka")}}};
  std::string bytes, reason;
  ASSERT_TRUE(XlsxWorkbook(t, bytes, reason)) << reason;
  EXPECT_EQ(bytes.substr(0, 2), "PK");
  EXPECT_TRUE(std::filesystem::is_empty(folder)) << "the library's files are gone";
}

}  // namespace dz::kex
