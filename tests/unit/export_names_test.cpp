// The exporter's handling of names: which are data files, CSV fields a
// spreadsheet would run, JSON of names that are no UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "export/formats/csv_output.h"
#include "export/cli/input_files.h"
#include "export/formats/json_output.h"
#include "export/readout/name_text.h"

namespace dz::kex {
namespace {

TEST(ExportNames, DataFileNamesAndTheirBackups) {
  struct Case {
    const char* name;
    bool data;
  };
  const Case cases[] = {
      {"2342212Q.KEX", true},      {"a.kex", true},          {"2342212Q.KEX.~1~", true},
      {"2342212Q.KEX.~12~", true}, {"x.Kex.~3~", true},      {"2342212Q.KEX.~~", false},
      {"2342212Q.KEX.~1", false},  {"2342212Q.KEX~", false}, {"2342212Q.TXT.~1~", false},
      {"2342212Q.KEX.~a~", false}, {"KEX", false},           {"report.csv", false},
      {"2342212Q.KEX.bak", false}, {".~1~", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDataFileName(c.name), c.data) << c.name;
}

TEST(ExportNames, CsvFieldsThatASpreadsheetWouldRunAreDefused) {
  struct Case {
    std::string text, csv;
  };
  const Case cases[] = {
      {"Ana", "Ana"},
      {"=cmd|'/C calc'!A", "\"'=cmd|'/C calc'!A\""},
      {"+1", "\"'+1\""},
      {"-2", "\"'-2\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"\tx", "\"'\tx\""},
      {"=a\"b", "\"'=a\"\"b\""},
      {"a=b", "a=b"},
      {"a,b", "\"a,b\""},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendCsvField(c.text, out);
    EXPECT_EQ(out, c.csv) << c.text;
  }
}

TEST(ExportNames, JsonOfBytesThatAreNoUtf8) {
  EXPECT_EQ(JsonString("R\xe9sum\xe9"), "\"R\xEF\xBF\xBDsum\xEF\xBF\xBD\"");
  EXPECT_EQ(JsonString("\xc5\xa0imi\xc4\x87"), "\"\xc5\xa0imi\xc4\x87\"");
  EXPECT_EQ(JsonString("\xed\xa0\x80"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");  // a surrogate
  EXPECT_EQ(JsonString("a\x1b"), "\"a\\u001b\"");
  EXPECT_TRUE(IsUtf8("\xc5\xa0"));
  EXPECT_FALSE(IsUtf8("\xc5"));
  EXPECT_EQ(HexBytes("\xff\x1b"
                     "A"),
            "ff1b41");
}

}  // namespace
}  // namespace dz::kex
