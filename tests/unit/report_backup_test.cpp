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

// Whatever stands under the name and is not provably this dosimeter's file
// of this measuring period is kept: another period after a dose reset, a
// file that names no dosimeter or no start, one that cannot be read.
TEST_F(DatedFileBackups, AFileNotProvablyOfThisPeriodIsKept) {
  struct Case {
    const char* what;
    std::string older;
    bool unreadable;
    const char* line;  // the console's line after the save
  };
  const std::string thisStart = StartTimeText(t->data.Image);
  const Case cases[] = {
      {"another period",
       "\r\n  Dozimetar broj: 1234\r\n  Startno vrijeme   : 1.1.2012. 08:00:00\r\n", false,
       "dozimetra 1234 sa startnim vremenom 1.1.2012. 08:00:00"},
      {"no start line", "\r\n  Dozimetar broj: 1234\r\n", false,
       "dozimetra 1234 nepoznatog startnog vremena"},
      {"no dosimeter", "written by someone else\r\n", false, "nepoznatog dozimetra"},
      {"unreadable", "\r\n  Dozimetar broj: 1234\r\n  Startno vrijeme   : " + thisStart + "\r\n",
       true, "(ne moze se procitati: Permission denied)"},
  };
  for (const Case& c : cases) {
    for (const Writer& w : kWriters) {
      t.outputs.files.files.clear();
      t.outputs.older.unreadable.clear();
      t.outputs.files.files[w.name] = c.older;
      if (c.unreadable) t.outputs.older.unreadable.insert(w.name);
      t.console.Clear();
      w.write(t);
      EXPECT_EQ(Owner(w.name), 1234u) << c.what << " " << w.name;
      EXPECT_EQ(Saved(std::string(w.name) + ".~1~"), c.older) << c.what << " " << w.name;
      EXPECT_NE(t.console.text.find("  Prijasnja datoteka " + std::string(w.name) + " " + c.line +
                                    " sacuvana je kao " + w.name + ".~1~\r\n"),
                std::string::npos)
          << c.what << "\n"
          << t.console.text;
    }
  }
}

TEST_F(DatedFileBackups, TheSameDosimetersFileOfTheSamePeriodIsReplaced) {
  SaveDataFile(*t);
  const std::string first = Saved("2342004F.KEX");
  t->data.Image[ee::kUserName] = 'X';
  SaveDataFile(*t);
  EXPECT_NE(Saved("2342004F.KEX"), first);
  EXPECT_EQ(Names(), std::vector<std::string>{"2342004F.KEX"});
}

// A download that a key ended holds only the first records: its file does
// not replace the whole one saved earlier in the same period, which is kept.
TEST_F(DatedFileBackups, ALogCutShortKeepsTheWholeFileOfThePeriod) {
  t->data.EventCount = 5;
  SaveDataFile(*t);
  const std::string whole = Saved("2342004F.KEX");
  t->data.EventCount = 2;
  t->data.LogCutShort = true;
  t.console.Clear();
  SaveDataFile(*t);
  EXPECT_EQ(Saved("2342004F.KEX.~1~"), whole);
  EXPECT_NE(Saved("2342004F.KEX"), whole);
  EXPECT_NE(t.console.text.find("  Prijasnja datoteka 2342004F.KEX dozimetra 1234 sacuvana je "
                                "kao 2342004F.KEX.~1~\r\n"),
            std::string::npos)
      << t.console.text;
}

// A save that fails (a full disk) leaves no backup: pressed again and again,
// it never piles up numbered copies of the same older file.
TEST_F(DatedFileBackups, AFailedSaveLeavesNoBackup) {
  for (const Writer& w : kWriters) {
    t.outputs.files.files.clear();
    Dosimeter(2234);
    t.outputs.files.failCommit.clear();
    w.write(t);
    const std::string older = Saved(w.name);
    Dosimeter(1234);
    for (const bool moved : {false, true}) {
      t.outputs.older.unreadable.clear();
      if (moved) t.outputs.older.unreadable.insert(w.name);
      t.outputs.files.failCommit = "No space left on device";
      for (int press = 0; press < 3; ++press) {
        t.console.Clear();
        w.write(t);
        EXPECT_EQ(Saved(w.name), older) << w.name;
        EXPECT_EQ(Names(), std::vector<std::string>{w.name}) << w.name << " moved " << moved;
        EXPECT_EQ(t.console.text.find("sacuvana"), std::string::npos) << t.console.text;
        EXPECT_NE(t.console.text.find("Prijasnja datoteka tog imena ostaje nepromijenjena"),
                  std::string::npos)
            << t.console.text;
      }
    }
  }
}

TEST(StartTimeInText, TakesTheWholeLineAfterTheLabel) {
  EXPECT_EQ(StartTimeInText("  Startno vrijeme   : 7.8.2011. 09:05:03\r\n"), "7.8.2011. 09:05:03");
  EXPECT_EQ(StartTimeInText("  Startno vrijeme   : 7.8.2011. 09:05"), std::nullopt);
  EXPECT_EQ(StartTimeInText("  Vrijeme ocitavanja: 7.8.2011. 09:05:03\r\n"), std::nullopt);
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
