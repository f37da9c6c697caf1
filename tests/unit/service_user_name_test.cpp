#include <gtest/gtest.h>

#include "service/user_name.h"
#include "support/fakes.h"

namespace dz {
namespace {

std::string NameField(const EeImage& image) {
  return std::string(image.begin() + 64, image.begin() + 80);
}

TEST(StoreUserName, PadsCutsAndConverts) {
  struct Case {
    const char* typed;
    // The 16 bytes expected. A literal is split where a hex escape is followed by a letter such as
    // e or a, which would otherwise be read as a further hex digit.
    const char* field;
  } const cases[] = {
      {"Horvat Ivo", "Horvat Ivo      "},
      {"", "                "},
      {"  mala slova  ", "  mala slova    "},
      {"Đurđević Čedomir",
       "\xD1ur\xD0"
       "evi\x86 \xAC"
       "edomir"},
      {"Šimić Žarko",
       "\xE6imi\x86 \xA6"
       "arko     "},
      {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP"},
  };
  for (const Case& c : cases) {
    EeImage image{};
    // 0x77 is neither the padding space nor zero, so a write outside the field shows at bytes 63
    // and 80.
    image.fill(0x77);
    EXPECT_FALSE(StoreUserName(image, c.typed).has_value()) << c.typed;
    EXPECT_EQ(NameField(image), c.field) << c.typed;
    EXPECT_EQ(image[63], 0x77);
    EXPECT_EQ(image[80], 0x77) << "byte 80 and above keep their values";
  }
}

TEST(StoreUserName, RefusesACharacterWithoutAByte) {
  EeImage image{};
  image.fill(0x77);
  // The ü has a byte in the code page, so the refusal names the €. The field stays whole although
  // the characters before it could have been stored.
  const auto refused = StoreUserName(image, "Jürgen €uro");
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(*refused, "€");
  EXPECT_EQ(NameField(image), std::string(16, '\x77'));
}

// The records of the connection were downloaded and saved with H, so a new
// name asks nothing.
void SavedWithH(test::TestProgram& t) {
  t->data.LogDownloaded = true;
  t->data.LogSaved = true;
}

// Every reply is a two-byte trailer of zeros: queue one whenever the line runs dry.
void AnswerTrailers(test::TestProgram& t) {
  t.scripted.onIdle = [&t] { t.scripted.Queue({0x00, 0x00}); };
}

TEST(EnterUserName, StoresTheNameAndShowsItBack) {
  test::TestProgram t;
  AnswerTrailers(t);
  SavedWithH(t);
  t->link.FirmwareVersion = 121;
  t.keyboard.Type("Ćosić Ana\r");
  EnterUserName(*t);
  EXPECT_EQ(NameField(t->data.Image), "\x8Fosi\x86 Ana       ");
  EXPECT_NE(t.console.text.find("  Unesi prezime i ime korisnika: "), std::string::npos);
  EXPECT_NE(t.console.text.find("  Korisnik: Ćosić Ana       \r\n"), std::string::npos)
      << t.console.text;
  EXPECT_NE(
      t.console.text.find(
          "  Novo ime ide u instrument resetom doze (Z) ili tipkom U servisnog izbornika\r\n"),
      std::string::npos);
  for (size_t i = 0; i < t.scripted.sent.size(); i += 2) {
    EXPECT_EQ(t.scripted.sent[i], 'g')
        << "only the summary's RAM reads; the name waits for a write";
  }
}

TEST(EnterUserName, RefusedNameLeavesTheFieldAndSaysWhy) {
  test::TestProgram t;
  const std::string before = "Stari Korisnik  ";
  std::copy(before.begin(), before.end(), t->data.Image.begin() + 64);
  SavedWithH(t);
  t.keyboard.Type("Ελένη\r");
  EnterUserName(*t);
  EXPECT_EQ(NameField(t->data.Image), before);
  EXPECT_NE(t.console.text.find(
                "  Znak \"Ε\" ne postoji u kodnoj stranici 852: ime nije promijenjeno\r\n"),
            std::string::npos)
      << t.console.text;
  EXPECT_TRUE(t.scripted.sent.empty()) << "no summary after a refused name";
}

TEST(BackupMenu, MarkerOpensItAndTheNameStays) {
  for (const char* entry : {"#\r", "#abc\r"}) {
    test::TestProgram t;
    t->data.Image[64] = 'X';
    SavedWithH(t);
    t.keyboard.Type(entry);
    t.keyboard.Type("q");
    const Key last = EnterUserName(*t);
    EXPECT_EQ(t->data.Image[64], 'X') << entry;
    EXPECT_TRUE(last.Is('Q'));
    EXPECT_NE(t.console.log.find("{14}\r\n2-Read 3-Write $-Sejvaj 4-Zamjeni 5-Kopiraj D-Dabldamp "
                                 "|-FillFF Q-Quit=>Q\r\n{7}"),
              std::string::npos)
        << t.console.log;
  }
}

TEST(BackupMenu, CopySwapAndOtherKeys) {
  test::TestProgram t;
  for (size_t i = 0; i < t->data.Image.size(); ++i) {
    // Image and Spare differ at every index, as i and 0xFF - i are never equal: byte 63 is 0x3F in
    // one and 0xC0 in the other.
    t->data.Image[i] = static_cast<uint8_t>(i);
    t->data.Spare[i] = static_cast<uint8_t>(0xFF - i);
  }
  const EeImage image = t->data.Image;
  const EeImage spare = t->data.Spare;

  t.keyboard.Type("44xQ");  // swap twice restores both; x only redraws the prompt
  BackupMenu(*t);
  EXPECT_EQ(t->data.Image, image);
  EXPECT_EQ(t->data.Spare, spare);

  t.keyboard.Type("4q");
  BackupMenu(*t);
  // The loop runs past the edge of the swapped part: byte 63 changes sides, byte 64 does not.
  for (size_t i = 0; i < 130; ++i) {
    EXPECT_EQ(t->data.Image[i], i < 64 ? spare[i] : image[i]) << i;
    EXPECT_EQ(t->data.Spare[i], i < 64 ? image[i] : spare[i]) << i;
  }

  t->data.Image = image;
  t->data.Spare = spare;
  t.keyboard.Type("5q");
  BackupMenu(*t);
  for (size_t i = 0; i < 130; ++i) EXPECT_EQ(t->data.Spare[i], i < 64 ? image[i] : spare[i]) << i;
  EXPECT_EQ(t->data.Image, image);
  EXPECT_TRUE(t.scripted.sent.empty()) << "copy and swap send nothing";
}

}  // namespace
}  // namespace dz
