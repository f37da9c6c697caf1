// Dated files of two dosimeters whose numbers end alike: the older file of
// another dosimeter is kept as NAME.~N~ before the new one replaces it.
#include <gtest/gtest.h>

#include <functional>

#include "report_fixture.h"
#include "reports/data_file.h"
#include "reports/dose_report.h"
#include "reports/hex_dump.h"
#include "reports/older_file_backup.h"

namespace dz {
namespace {

struct Writer {
  const char* name;  // dosimeter 1234 (or 2234) on 20.4.2012
  std::function<void(test::TestProgram&)> write;
};

const Writer kWriters[] = {
    {"2342004F.KEX", [](test::TestProgram& t) { SaveDataFile(*t); }},
    {"2342004F.TXT",
     [](test::TestProgram& t) {
       t.keyboard.Type("5");
       PrintReport(*t);
     }},
    {"2342004F.HEX", [](test::TestProgram& t) { SaveHexDump(*t); }},
};

class DatedFileBackups : public test::ReportTest {
 protected:
  void Dosimeter(uint16_t n) {
    t->data.Image[ee::kDosimeterNumber] = static_cast<uint8_t>(n >> 8);
    t->data.Image[ee::kDosimeterNumber + 1] = static_cast<uint8_t>(n);
  }
  bool Exists(const std::string& name) const { return t.outputs.files.files.count(name) > 0; }
  std::optional<uint32_t> Owner(const std::string& name) {
    return Exists(name) ? DosimeterNumberInText(Saved(name)) : std::nullopt;
  }
};

TEST_F(DatedFileBackups, AnotherDosimetersFileIsKeptAndTheSameOnesReplaced) {
  for (const Writer& w : kWriters) {
    const std::string name = w.name;
    Dosimeter(1234);
    w.write(t);
    ASSERT_EQ(Owner(name), 1234u) << name;
    const std::string first = Saved(name);

    Dosimeter(2234);
    t.console.Clear();
    w.write(t);
    EXPECT_EQ(Owner(name), 2234u) << name;
    EXPECT_EQ(Saved(name + ".~1~"), first) << name;
    EXPECT_NE(t.console.text.find("\r\n  Prijasnja datoteka " + name +
                                  " dozimetra 1234 sacuvana je kao " + name + ".~1~\r\n"),
              std::string::npos)
        << t.console.text;

    // The same dosimeter again replaces its own file, as before.
    t.console.Clear();
    w.write(t);
    EXPECT_EQ(Owner(name), 2234u) << name;
    EXPECT_FALSE(Exists(name + ".~2~")) << name;
    EXPECT_EQ(t.console.text.find("sacuvana"), std::string::npos) << t.console.text;

    // The first dosimeter once more: the next number, the others untouched.
    Dosimeter(1234);
    w.write(t);
    EXPECT_EQ(Owner(name), 1234u) << name;
    EXPECT_EQ(Owner(name + ".~2~"), 2234u) << name;
    EXPECT_EQ(Saved(name + ".~1~"), first) << name;
  }
}

TEST_F(DatedFileBackups, AFileThatNamesNoDosimeterIsReplacedAsBefore) {
  t.outputs.files.files["2342004F.KEX"] = "written by someone else\r\n";
  SaveDataFile(*t);
  EXPECT_EQ(Owner("2342004F.KEX"), 1234u);
  EXPECT_EQ(Names(), std::vector<std::string>{"2342004F.KEX"});
}

TEST_F(DatedFileBackups, WhenTheOlderFileCannotBeKeptNothingIsWritten) {
  for (const Writer& w : kWriters) {
    Dosimeter(2234);
    t.outputs.older.failBackup.clear();
    w.write(t);
    const std::string older = Saved(w.name);
    Dosimeter(1234);
    t.outputs.older.failBackup = "Operation not permitted";
    const int saves = t.outputs.files.saves;
    t.console.Clear();
    w.write(t);
    EXPECT_EQ(Saved(w.name), older) << w.name;
    EXPECT_EQ(t.outputs.files.saves, saves) << w.name << ": no save begun";
    EXPECT_NE(
        t.console.log.find("{140}  Greska: datoteka " + std::string(w.name) +
                           " dozimetra 2234 se ne moze sacuvati: Operation not permitted\r\n"),
        std::string::npos)
        << t.console.log;
  }
}

TEST(DosimeterNumberInText, TakesTheNumberAfterTheLabel) {
  EXPECT_EQ(DosimeterNumberInText("\r\n  Dozimetar broj: 1234\r\n  Korisnik:"), 1234u);
  EXPECT_EQ(DosimeterNumberInText("  Dozimetar broj:65535"), 65535u);
  EXPECT_EQ(DosimeterNumberInText("  Dozimetar broj: 0\r\n"), 0u);
  EXPECT_EQ(DosimeterNumberInText("  Dozimetar broj: \r\n"), std::nullopt);
  EXPECT_EQ(DosimeterNumberInText("  Dozimetar br"), std::nullopt);
  EXPECT_EQ(DosimeterNumberInText(""), std::nullopt);
}

}  // namespace
}  // namespace dz
