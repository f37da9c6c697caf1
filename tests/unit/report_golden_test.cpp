// The report, the data file and the hex dump of a fixed instrument, compared
// byte for byte with reviewed reference files.  DOZIMETAR_UPDATE_GOLDEN=1
// rewrites the references after a reviewed change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "report_fixture.h"
#include "reports/data_file.h"
#include "reports/dose_report.h"
#include "reports/hex_dump.h"

namespace dz {
namespace {

class Golden : public test::ReportTest {
 protected:
  // Writes the named files the writers saved to, or compares them
  // with, the reference files in golden/<folder>.
  void CompareWithGolden(const std::string& folder, std::initializer_list<const char*> names) {
    const char* update = std::getenv("DOZIMETAR_UPDATE_GOLDEN");
    const bool rewrite = update && std::strcmp(update, "1") == 0;
    for (const std::string name : names) {
      const std::string golden = std::string(DOZIMETAR_TEST_DATA) + "/golden/" + folder + name;
      const std::string written = Saved(name);
      ASSERT_FALSE(written.empty()) << name;
      if (rewrite) {
        WriteFile(golden, written);
        continue;
      }
      ASSERT_TRUE(std::filesystem::exists(golden))
          << golden << " is missing; DOZIMETAR_UPDATE_GOLDEN=1 writes it";
      EXPECT_EQ(written, ReadFile(golden)) << name << " differs from " << golden;
    }
  }
};

TEST_F(Golden, ReportDataFileAndHexDumpMatchTheReference) {
  t.keyboard.Type("4");
  PrintReport(*t);
  SaveDataFile(*t);
  SaveHexDump(*t);
  CompareWithGolden("", {"IZLAZ.TXT", "2342004F.KEX", "2342004F.HEX"});
}

// The same instrument with firmware in the older unit (mR in the data file,
// uGy/10 in the report).
TEST_F(Golden, OlderUnitReportAndDataFileMatchTheReference) {
  LoadSample(100, 40);
  t.keyboard.Type("4");
  PrintReport(*t);
  SaveDataFile(*t);
  CompareWithGolden("older-unit/", {"IZLAZ.TXT", "2342004F.KEX"});
}

}  // namespace
}  // namespace dz
