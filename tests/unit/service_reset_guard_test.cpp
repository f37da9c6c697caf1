// The question before a dose reset of records that were not downloaded, and
// before a new wearer's name while the records are not saved, on the
// in-process instrument: what is asked, what each answer sends or changes.
#include <gtest/gtest.h>

#include <deque>

#include "link/commands.h"
#include "link/event_download.h"
#include "link/transfers.h"
#include "reports/data_file.h"
#include "service/clock_reset.h"
#include "service/link_lines.h"
#include "service/user_name.h"
#include "support/fakes.h"
#include "support/sim_port.h"

namespace dz {
namespace {

using Bytes = std::vector<uint8_t>;

// Asked() looks for this text alone. The H wording differs from it before the dash, so neither
// question can be found in the other.
constexpr char kQuestion[] = "  Zapisi nisu preneseni - ipak resetirati? (D-da) ";
constexpr char kNotSavedQuestion[] = "  Zapisi nisu spremljeni (H) - ipak resetirati? (D-da) ";
constexpr char kNotMade[] = "  reset nije napravljen\r\n";

// Each key of `typed` goes to the program when it waits for one; ESC once
// they are used up.
void TypeOnceWaiting(test::TestProgram& t, std::deque<uint8_t>& typed) {
  t.keyboard.onEmpty = [&typed] {
    const uint8_t k = typed.empty() ? uint8_t{27} : typed.front();
    if (!typed.empty()) typed.pop_front();
    return k;
  };
}

// Holds one program on one in-process instrument; port is declared before t because t is built on
// its address. A test calls Start, sets up its keys, and after ResetDose looks at the console
// text, the bytes sent and the event pointer.
class ResetGuard : public ::testing::Test {
 protected:
  // An instrument holding `records` records, connected, its configuration read.
  void Start(uint16_t records) {
    // The first record lies at 0x0100 and each takes 8 bytes, so 40 records give 0x0240. The
    // pointer has to be set before ReadEeImage, or the image would be read with the old one.
    sim::SetEventPointer(port.instrument.Memory(), static_cast<uint16_t>(0x0100 + 8 * records));
    Connect(*t);
    ReadEeImage(*t);
    ASSERT_TRUE(t->data.ImageChecked);
    port.sent.clear();
    t.console.Clear();
  }
  // Keys the operator types once the program waits for one (after the
  // question is on the screen), each noting whether it was asked by then.
  void TypeWhenAsked(Bytes keys) {
    later.assign(keys.begin(), keys.end());
    // Called when the keyboard queue is empty and the program wants a key, so a key exists only
    // from the moment it is read. askedBeforeKey is overwritten at each key and speaks for the
    // last one.
    t.keyboard.onEmpty = [this] {
      askedBeforeKey = Asked();
      if (later.empty()) {
        ADD_FAILURE() << "more keys read than typed";
        return uint8_t{27};
      }
      const uint8_t k = later.front();
      later.pop_front();
      return k;
    };
  }
  uint16_t Pointer() const { return sim::LivePointer(port.instrument.State()); }
  bool Asked() const { return t.console.text.find(kQuestion) != std::string::npos; }

  test::SimPort port;
  test::TestProgram t{&port};
  std::deque<uint8_t> later;
  bool askedBeforeKey = false;
};

TEST_F(ResetGuard, AnswersOtherThanDSendNothingAndKeepTheMenuKey) {
  struct Case {
    const char* name;
    Bytes keys;
    const char* echo;
  } const cases[] = {
      {"n", {'n'}, "N\r\n"},
      {"Q would end the read-out menu", {'q'}, "Q\r\n"},
      {"ESC would end the service menu", {27}, "\r\n"},
      {"F10, whose scan code is D", {0, 0x44}, "\r\n"},
  };
  for (const Case& c : cases) {
    test::SimPort port;
    test::TestProgram t{&port};
    sim::SetEventPointer(port.instrument.Memory(), 0x0100 + 8 * 40);
    Connect(*t);
    ReadEeImage(*t);
    port.sent.clear();
    t.console.Clear();

    std::deque<uint8_t> typed(c.keys.begin(), c.keys.end());
    TypeOnceWaiting(t, typed);
    const bool made = ResetDose(*t);
    EXPECT_EQ(t.console.text, kQuestion + std::string(c.echo) + kNotMade) << c.name;
    EXPECT_TRUE(port.sent.empty()) << c.name;
    EXPECT_EQ(sim::LivePointer(port.instrument.State()), 0x0100 + 8 * 40) << c.name;
    EXPECT_FALSE(made) << c.name;
    EXPECT_TRUE(typed.empty()) << c.name << ": the whole key was taken";
  }
}

TEST_F(ResetGuard, DGoesOnWithTheReset) {
  Start(40);
  TypeWhenAsked({'d'});
  const bool made = ResetDose(*t);
  EXPECT_TRUE(askedBeforeKey);
  EXPECT_EQ(t.console.text.find(std::string(kQuestion) + "D\r\n"), 0u) << t.console.text;
  EXPECT_NE(t.console.text.find("  Reset at "), std::string::npos) << t.console.text;
  EXPECT_TRUE(made);
  EXPECT_EQ(Pointer(), 0x0100);
}

TEST_F(ResetGuard, AKeyTypedBeforeTheQuestionDoesNotAnswerIt) {
  Start(40);
  // This d is in the queue before ResetDose starts. Were it taken as the answer, the pointer would
  // go back to 0x0100; the n comes only once the queue has been emptied.
  t.keyboard.Type("d");  // D is also the diagram key of the read-out menu
  TypeWhenAsked({'n'});
  ResetDose(*t);
  EXPECT_TRUE(askedBeforeKey);
  EXPECT_NE(t.console.text.find(kNotMade), std::string::npos);
  EXPECT_EQ(Pointer(), 0x0100 + 8 * 40);
}

TEST_F(ResetGuard, DownloadedRecordsNotSavedWithHAreAskedForInTheirOwnWords) {
  Start(40);
  LoadEvents(*t);
  ASSERT_NE(t.console.text.find("  transfer ok"), std::string::npos);
  port.sent.clear();
  t.console.Clear();
  TypeWhenAsked({'n'});
  EXPECT_FALSE(ResetDose(*t));
  EXPECT_EQ(t.console.text, kNotSavedQuestion + std::string("N\r\n") + kNotMade);
  EXPECT_TRUE(port.sent.empty());
  EXPECT_EQ(Pointer(), 0x0100 + 8 * 40);
  // D goes on as after the other question.
  t.console.Clear();
  // The refusal above left the records and their unsaved state as they were, so the same question
  // comes a second time.
  TypeWhenAsked({'d'});
  EXPECT_TRUE(ResetDose(*t));
  EXPECT_EQ(t.console.text.find(std::string(kNotSavedQuestion) + "D\r\n"), 0u);
  EXPECT_EQ(Pointer(), 0x0100);
}

TEST_F(ResetGuard, ASaveAfterTheDownloadLetsTheResetGoOnAndANewDownloadAsksAgain) {
  Start(40);
  LoadEvents(*t);
  SaveDataFile(*t);
  ASSERT_TRUE(t->data.LogSaved);
  LoadEvents(*t);  // records in no file again
  // The save counts only for the log it wrote, so loading again clears LogSaved and the question
  // has to return.
  ASSERT_FALSE(t->data.LogSaved);
  t.console.Clear();
  TypeWhenAsked({'n'});
  EXPECT_FALSE(ResetDose(*t));
  EXPECT_NE(t.console.text.find(kNotSavedQuestion), std::string::npos);
}

TEST_F(ResetGuard, AWholeDownloadOnThisConnectionSavedWithHAsksNothing) {
  Start(40);
  LoadEvents(*t);
  ASSERT_NE(t.console.text.find("  transfer ok"), std::string::npos);
  SaveDataFile(*t);
  port.sent.clear();
  t.console.Clear();
  ResetDose(*t);  // no key: the fake keyboard fails the test if one is read
  EXPECT_FALSE(Asked());
  // An s in front also means that no pointer read, which starts with g, went before it.
  EXPECT_EQ(port.sent.front(), 's') << "the reset's first command comes at once";
  EXPECT_EQ(Pointer(), 0x0100);
}

TEST_F(ResetGuard, ADownloadOfAnotherConnectionOrWithAWrongSumCountsForNothing) {
  Start(40);
  LoadEvents(*t);
  Disconnect(*t);
  Start(40);  // connected anew: perhaps another instrument
  // Set directly instead of through TypeWhenAsked, since this n has to answer both resets of the
  // test.
  t.keyboard.onEmpty = [] { return uint8_t{'n'}; };
  ResetDose(*t);
  EXPECT_TRUE(Asked());

  t.console.Clear();
  sim::FaultOptions faults;
  faults.corruptBytes.push_back({2 + 5, 0xFF});  // a byte of the first record
  port.faults.emplace(faults);
  LoadEvents(*t);
  ASSERT_NE(t.console.text.find("  wrong chksum"), std::string::npos) << t.console.text;
  // The line is whole again before the reset, so the wrong checksum is the one reason left for
  // asking.
  port.faults.reset();
  t.console.Clear();
  ResetDose(*t);
  EXPECT_TRUE(Asked());
  EXPECT_EQ(Pointer(), 0x0100 + 8 * 40);
}

TEST_F(ResetGuard, AnEmptyInstrumentIsResetWithOneKey) {
  Start(0);
  const bool made = ResetDose(*t);
  EXPECT_FALSE(Asked());
  // The stored pointer says empty; the live one is asked to be sure.
  EXPECT_EQ(Bytes(port.sent.begin(), port.sent.begin() + 4), (Bytes{'g', 0x75, 'g', 0x76}));
  EXPECT_NE(t.console.text.find("  Reset at "), std::string::npos);
  EXPECT_TRUE(made);
}

TEST_F(ResetGuard, RecordsSinceTheStoredPointerAreSeenInTheLivePointer) {
  Start(0);
  // Set after Start has read the image: the image holds 0x0100, the instrument 0x0118.
  sim::SetEventPointer(port.instrument.Memory(), 0x0100 + 8 * 3);  // the image still says 0
  TypeWhenAsked({'n'});
  ResetDose(*t);
  EXPECT_TRUE(Asked());
  EXPECT_EQ(port.sent, (Bytes{'g', 0x75, 'g', 0x76}));
  EXPECT_EQ(Pointer(), 0x0100 + 8 * 3);
}

TEST_F(ResetGuard, AKeyEndingTheWaitForThePointerResetsNothing) {
  Start(0);
  // Stalls the line at the number of bytes already received, so the reply to the next request does
  // not come.
  port.stallAfter = static_cast<int64_t>(port.received.size());
  port.onIdle = [this] {
    // Typed only while no key waits, which keeps the count at one however often the idle line is
    // polled.
    if (t.keyboard.keys.empty()) t.keyboard.Type("x");
  };
  const bool made = ResetDose(*t);
  EXPECT_EQ(t.console.text, "transfer aborted\r\n" + std::string(kNotMade));
  EXPECT_EQ(port.sent.size(), 2u) << "only the first pointer read";
  EXPECT_EQ(t.keyboard.keys.size(), 1u) << "the key stays for the menu";
  EXPECT_FALSE(made);
}

constexpr char kRenameQuestion[] =
    "  Zapisi nisu spremljeni (H) - ipak promijeniti korisnika? (D-da) ";
constexpr char kNamePrompt[] = "  Unesi prezime i ime korisnika: ";

std::string NameField(const EeImage& image) {
  return std::string(image.begin() + 64, image.begin() + 80);
}

TEST_F(ResetGuard, ANewNameWaitsForTheRecordsToBeSaved) {
  // keys once asked (or at the prompt); whether the question comes; whether
  // the name changes.  L and H are the read-out keys run before the !.
  struct Case {
    const char* what;
    uint16_t records;
    const char* before;
    Bytes keys;
    bool asked;
    bool renamed;
  } const cases[] = {
      {"not downloaded, N", 40, "", {'n'}, true, false},
      {"not downloaded, ESC", 40, "", {27}, true, false},
      {"F10, whose scan code is D", 40, "", {0, 0x44}, true, false},
      {"not downloaded, D", 40, "", {'d', 'N', 'o', 'v', 'a', 'k', '\r'}, true, true},
      {"downloaded, not saved, N", 40, "L", {'n'}, true, false},
      {"downloaded and saved with H", 40, "LH", {'N', 'o', 'v', 'a', 'k', '\r'}, false, true},
      {"an empty memory", 0, "", {'N', 'o', 'v', 'a', 'k', '\r'}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::SimPort port;
    test::TestProgram t{&port};
    sim::SetEventPointer(port.instrument.Memory(), static_cast<uint16_t>(0x0100 + 8 * c.records));
    Connect(*t);
    ReadEeImage(*t);
    for (const char* k = c.before; *k; ++k) {
      if (*k == 'L') LoadEvents(*t);
      if (*k == 'H') SaveDataFile(*t);
    }
    const EeImage image = t->data.Image;
    t.console.Clear();
    std::deque<uint8_t> typed(c.keys.begin(), c.keys.end());
    TypeOnceWaiting(t, typed);
    const Key last = EnterUserName(*t);
    const std::string& text = t.console.text;
    EXPECT_EQ(text.find(kRenameQuestion) == 0, c.asked) << text;
    EXPECT_EQ(text.find(kNamePrompt) != std::string::npos, c.renamed) << text;
    EXPECT_TRUE(typed.empty()) << "the whole key was taken";
    EXPECT_FALSE(last.Is('Q'));
    if (c.renamed) {
      EXPECT_EQ(NameField(t->data.Image), "Novak           ");
    } else {
      EXPECT_EQ(t->data.Image, image) << "nothing changed";
      EXPECT_NE(text.find("  ime nije promijenjeno\r\n"), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace dz
