/*
 * Drives the image dumps, the byte editors and the RAM reader with typed keys and a scripted line,
 * then compares console text, image bytes and sent bytes. An editor takes four keys, two for the
 * address and two for the value, and a key that is no hex digit must leave both image and line
 * untouched. A RAM read sends 'g' and the address and expects the value plus a two-byte trailer; a
 * write sends 's', value, address. A key pressed while a read waits ends the dump.
 */
#include <gtest/gtest.h>

#include <deque>

#include "service/memory_tools.h"
#include "support/fakes.h"

namespace dz {
namespace {

TEST(ImageDump, RowLayout) {
  EeImage image{};
  // Each byte holds its own index, so a row shows at once whether it starts at row * 16: row 7
  // begins with 0x70.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(ImageDumpRow(image, 0),
            "  00: 00  01  02  03  04  05  06  07   08  09  0A  0B  0C  0D  0E  0F  \r\n");
  EXPECT_EQ(ImageDumpRow(image, 7),
            "  70: 70  71  72  73  74  75  76  77   78  79  7A  7B  7C  7D  7E  7F  \r\n");
}

TEST(ImageDump, BothImagesOneAfterTheOther) {
  test::TestProgram t;
  t->data.Image.fill(0x11);
  t->data.Spare.fill(0xEE);
  t->data.Spare[0x7F] = 0x42;
  DumpBothImages(*t);
  const std::string& text = t.console.text;
  ASSERT_EQ(text.substr(0, 2), "\r\n");
  // Searching from 2 skips the line end that opens the dump. The match starts at the line end of
  // the first image's eighth row, followed by the one that opens the second image, hence the - 2
  // in the expected position and the + 4 that reaches the second image's first row.
  const size_t gap = text.find("\r\n\r\n", 2);
  ASSERT_NE(gap, std::string::npos);
  EXPECT_EQ(gap, 2 + 8 * ImageDumpRow(t->data.Image, 0).size() - 2);
  EXPECT_EQ(text.substr(gap + 4), [&] {
    std::string rows;
    for (int r = 0; r < 8; ++r) rows += ImageDumpRow(t->data.Spare, r);
    return rows;
  }());
  EXPECT_NE(text.find("EE  42  \r\n"), std::string::npos);
}

TEST(EditEeByte, AddressCheck) {
  // Addresses 128 and 129 are still accepted although the dump's eight rows end at 127; 0x82 is
  // the first one refused. 'G' and ':' are the characters right after 'F' and '9', the edges of
  // the digit ranges.
  struct Case {
    const char* keys;
    int address;  // -1: nothing may be written
    uint8_t value;
  } const cases[] = {
      {"5F20", 95, 0x20},  {"5f2a", 95, 0x2A},  {"0000", 0, 0x00}, {"7FFF", 127, 0xFF},
      {"8011", 128, 0x11}, {"8122", 129, 0x22}, {"8233", -1, 0},   {"FF44", -1, 0},
      {"G055", -1, 0},     {"  66", -1, 0},     {"1:77", -1, 0},   {"5FG0", -1, 0},
      {"5F2\x1b", -1, 0},
  };
  for (const Case& c : cases) {
    test::TestProgram t;
    t->data.Image.fill(0xA5);
    t.keyboard.Type(c.keys);
    const Key last = EditEeByte(*t);
    EeImage expected;
    expected.fill(0xA5);
    if (c.address >= 0) expected[static_cast<size_t>(c.address)] = c.value;
    EXPECT_EQ(t->data.Image, expected) << c.keys;
    const bool refused = t.console.text.find("nista nije upisano") != std::string::npos;
    EXPECT_EQ(refused, c.address < 0) << c.keys << ": " << t.console.text;
    // The fourth key is returned in upper case even when the entry was refused, so 'a' comes back
    // as 'A' and Escape as itself.
    EXPECT_TRUE(last.Is(static_cast<uint8_t>(std::toupper(c.keys[3]))));
  }
  test::TestProgram t;
  t.keyboard.Type("5f20");
  EditEeByte(*t);
  EXPECT_EQ(t.console.text, "adr:5F:=20\r\n");
}

// Every reply is a two-byte trailer: queue one whenever the line runs dry.
void AnswerTrailers(test::TestProgram& t) {
  t.scripted.onIdle = [&t] { t.scripted.Queue({0x00, 0x00}); };
}

TEST(EditRamByte, SendsValueThenAddress) {
  test::TestProgram t;
  AnswerTrailers(t);
  t->link.AbortFlag = true;  // neither tested nor cleared
  t.keyboard.Type("420c");
  EditRamByte(*t);
  // The address is typed first but sent last: keys 42 0C go out as 's', 0x0C, 0x42.
  EXPECT_EQ(t.scripted.sent, (std::vector<uint8_t>{'s', 0x0C, 0x42}));
  EXPECT_EQ(t.console.text, "ramadr:42:=0C\r\n");
  EXPECT_TRUE(t->link.AbortFlag);
}

TEST(EditRamByte, KeysThatAreNoHexDigitsSendNothing) {
  // The bad key sits in the address, in the value, at the start, or in both value digits.
  for (const char* keys : {"4G0C", "420Z", "  0C", "42\x1b\x1b"}) {
    test::TestProgram t;
    AnswerTrailers(t);
    t.keyboard.Type(keys);
    EditRamByte(*t);
    EXPECT_TRUE(t.scripted.sent.empty()) << keys;
    EXPECT_NE(t.console.text.find("nista nije poslano"), std::string::npos) << keys;
  }
}

// F7 to F10 have the scan codes 0x41 to 0x44, the codes of 'A' to 'D'.
TEST(HexEntry, FunctionKeysAreNoHexDigits) {
  for (uint8_t scan : {0x41, 0x44}) {
    for (int at = 0; at < 4; ++at) {
      test::TestProgram t;
      AnswerTrailers(t);
      t->data.Image.fill(0xA5);
      // The other three keys stay valid digits. Taken as a digit in places 1 to 3, the function
      // key would give address 0x1A, 0x1D or 0x12, all in range, so the address check cannot hide
      // such a mistake.
      const std::string keys = "1234";
      for (int i = 0; i < 4; ++i) {
        if (i == at) {
          t.keyboard.TypeExtended(scan);
        } else {
          t.keyboard.Type(keys.substr(static_cast<size_t>(i), 1));
        }
      }
      // EditRamByte uses up the queue, so a copy lets EditEeByte face the same four keys.
      std::deque<uint8_t> again = t.keyboard.keys;
      EditRamByte(*t);
      EXPECT_TRUE(t.scripted.sent.empty()) << "scan " << int{scan} << " at " << at;
      t.keyboard.keys = again;
      EditEeByte(*t);
      EeImage untouched;
      untouched.fill(0xA5);
      EXPECT_EQ(t->data.Image, untouched) << "scan " << int{scan} << " at " << at;
      EXPECT_TRUE(t.keyboard.keys.empty()) << "the scan code was taken with its key";
    }
  }
}

TEST(ShowRamByte, ClearsAbortReadsAndShows) {
  test::TestProgram t;
  t->link.AbortFlag = true;
  // The value comes first, then the two trailer bytes.
  t.scripted.Queue({0x5A, 0x00, 0x00});
  t.keyboard.Type("3a");
  ShowRamByte(*t);
  EXPECT_EQ(t.scripted.sent, (std::vector<uint8_t>{'g', 0x3A}));
  EXPECT_EQ(t.console.text, "ramadr:3A=5A\r\n");
  EXPECT_FALSE(t->link.AbortFlag);
}

// RAM that holds the complement of each address; after `silentAfter` the
// line falls silent and a key is typed.
void RamAnswers(test::TestProgram& t, bool& awaiting, int silentAfter) {
  // The flag is held by reference and must outlive the sends. A silentAfter of -1 equals no byte,
  // so the line then answers throughout; otherwise the read of that address itself gets a key
  // instead of a reply.
  t.scripted.onSend = [&t, &awaiting, silentAfter](uint8_t b) {
    if (awaiting) {
      awaiting = false;
      if (b == silentAfter) {
        t.keyboard.Type("k");
      } else {
        t.scripted.Queue({static_cast<uint8_t>(~b), 0x00, 0x00});
      }
    } else if (b == 'g') {
      awaiting = true;
    }
  };
}

TEST(DumpRam, UpperRangeLines) {
  test::TestProgram t;
  bool awaiting = false;
  RamAnswers(t, awaiting, -1);
  t->link.AbortFlag = true;  // cleared at the start
  // The end address is inclusive, and 0xFF is where an 8-bit counter would wrap to 0; the exact
  // text size below rules out a further line.
  DumpRam(*t, 0x80, 0xFF);
  const std::string& text = t.console.text;
  // A line has 59 characters: eight entries of 7, a space and the line end. The 128 addresses fill
  // 16 such lines.
  EXPECT_EQ(text.substr(0, 2 + 59),
            "\r\n  80:7F  81:7E  82:7D  83:7C  84:7B  85:7A  86:79  87:78 \r\n");
  EXPECT_EQ(text.substr(text.size() - 59),
            "  F8:07  F9:06  FA:05  FB:04  FC:03  FD:02  FE:01  FF:00 \r\n");
  EXPECT_EQ(text.size(), 2u + 16 * 59);
  EXPECT_EQ(t.scripted.sent.size(), 2u * 128);
}

// The entry whose wait was cut short is still printed, with value 00. Stopping at 0x0A therefore
// means 11 reads, and at two sent bytes per read 22 bytes on the line.
TEST(DumpRam, StopsAfterTheEntryAKeyEnded) {
  struct Case {
    int silentAt;
    const char* tail;
    size_t reads;
  } const cases[] = {
      {0x0A, "  08:F7  09:F6  0A:00", 11},  // mid-line: the line is left open
      {0x07, "  06:F9  07:00 \r\n", 8},     // eighth entry: its line end is written
  };
  for (const Case& c : cases) {
    test::TestProgram t;
    bool awaiting = false;
    RamAnswers(t, awaiting, c.silentAt);
    DumpRam(*t, 0x00, 0x7F);
    const std::string& text = t.console.text;
    EXPECT_EQ(text.substr(text.size() - std::string(c.tail).size()), c.tail) << c.silentAt;
    EXPECT_EQ(t.scripted.sent.size(), 2 * c.reads) << "no 'g' after the abort";
    EXPECT_TRUE(t->link.AbortFlag);
    EXPECT_EQ(t.keyboard.keys.size(), 1u);
  }
}

}  // namespace
}  // namespace dz
