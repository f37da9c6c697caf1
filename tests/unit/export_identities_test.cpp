// Persons, their names and the corrections, as the queries apply them.
#include <gtest/gtest.h>

#include "export/register/identities.h"

namespace dz::kex {
namespace {

// Drives the identity rules without any database: persons, names and corrections are put into an
// Identities by hand, an Attribution is made from it, and its answers are compared with
// hand-worked ones. OwnerOf finds the person behind a name at a time on a dosimeter, while Shares
// splits the stretch a read-out closes among its holders. A holder's key shows how it was settled:
// p: with a person's id, w: with a bare name that no person owns. The check of the OIB number
// stands apart and needs none of this.
TEST(IsValidOib, ChecksTheMod1110CheckDigit) {
  EXPECT_TRUE(IsValidOib("69435151530"));
  EXPECT_TRUE(IsValidOib("94577403194"));
  // By ISO 7064 MOD 11,10 the remainder starts at 10; each zero digit doubles it modulo 11, giving
  // 9, 7, 3, 6, 1, 2, 4, 8, 5 and 10, and the check digit is 11 - 10 = 1.
  EXPECT_TRUE(IsValidOib("00000000001"));   // the check digit of ten zeros
  EXPECT_FALSE(IsValidOib("69435151531"));  // one digit off
  EXPECT_FALSE(IsValidOib("96435151530"));  // two digits swapped
  EXPECT_FALSE(IsValidOib("6943515153"));   // ten digits
  EXPECT_FALSE(IsValidOib("6943515153a"));
  EXPECT_FALSE(IsValidOib(""));
}

ReadOutPoint ReadOut(const std::string& hash, const std::string& wearer, Instant at) {
  ReadOutPoint r;
  r.contentHash = hash;
  r.wearer = wearer;
  r.readOutTime = r.pointTime = at;
  return r;
}

Correction Reassign(int64_t number, const std::string& hash, const std::string& to) {
  Correction c;
  c.number = number;
  c.kind = CorrectionKind::ReadOut;
  c.readOut = hash;
  c.toWearer = to;
  c.reason = "missed hand-over";
  return c;
}

// Names its target by number, and that target may be an Undo too.
Correction Undo(int64_t number, int64_t of) {
  Correction c;
  c.number = number;
  c.kind = CorrectionKind::Undo;
  c.undoes = of;
  c.reason = "wrong read-out";
  return c;
}

TEST(Attribution, NamesBelongToTheirPersonForTheirSpan) {
  Identities ids;
  ids.persons.push_back({"P7", "Čačić Đuro", "", 0, "ana"});
  ids.persons.push_back({"P8", "Horvat Ivan", "", 0, "ana"});
  ids.persons.push_back({"P9", "Horvat Ivan", "", 0, "ana"});
  ids.names.push_back({"P7", "Čačić Đuro", 1000, std::nullopt, 0, "ana", std::nullopt});
  // Both ends of a name's span belong to it: 2000 and 3000 are in, 1999 and 3001 are out. A
  // missing end is open, and a missing last field ties the name to no one dosimeter.
  ids.names.push_back({"P7", "Cacic Duro", 2000, 3000, 0, "ana", std::nullopt});
  // Two people of one name, each on a dosimeter of their own.
  ids.names.push_back({"P8", "Horvat Ivan", std::nullopt, std::nullopt, 0, "ana", 101});
  ids.names.push_back({"P9", "Horvat Ivan", std::nullopt, std::nullopt, 0, "ana", 205});
  const Attribution a(ids);
  EXPECT_EQ(a.OwnerOf("Čačić Đuro", 999, 101), nullptr);
  EXPECT_EQ(a.OwnerOf("Čačić Đuro", 1000, 101)->id, "P7");
  EXPECT_EQ(a.OwnerOf("Cacic Duro", 1999, 101), nullptr);
  EXPECT_EQ(a.OwnerOf("Cacic Duro", 3000, 101)->id, "P7");
  EXPECT_EQ(a.OwnerOf("Cacic Duro", 3001, 101), nullptr);
  EXPECT_EQ(a.OwnerOf("Horvat Ivan", 5000, 101)->id, "P8");
  EXPECT_EQ(a.OwnerOf("Horvat Ivan", 5000, 205)->id, "P9");
  EXPECT_EQ(a.OwnerOf("Horvat Ivan", 5000, 300), nullptr);
  EXPECT_EQ(a.Shares(205, ReadOut("h", "Horvat Ivan", 5000), 4000, 5000)[0].holder.Key(), "p:P9");
  // The name is looked up at the read-out, 2500, and not at the start of the stretch: 1500 lies
  // before the name's span, yet the whole stretch is P7's.
  const std::vector<Share> s = a.Shares(101, ReadOut("h", "Cacic Duro", 2500), 1500, 2500);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].holder.Key(), "p:P7");
  EXPECT_EQ(a.Shares(101, ReadOut("h", "Cacic Duro", 3500), 3000, 3500)[0].holder.Key(),
            "w:Cacic Duro");
}

TEST(Attribution, CorrectionsGiveStretchesAndSpansAndUndoesTakeThemBack) {
  const ReadOutPoint r = ReadOut("h2", "Novak Ivo", 5000);
  struct Case {
    const char* what;
    std::vector<Correction> corrections;
    std::vector<std::pair<std::string, std::pair<Instant, Instant>>> shares;
  } const cases[] = {
      {"none", {}, {{"w:Novak Ivo", {1000, 5000}}}},
      {"the stretch", {Reassign(1, "h2", "Šimić Ana")}, {{"w:Šimić Ana", {1000, 5000}}}},
      {"another read-out's", {Reassign(1, "h9", "Šimić Ana")}, {{"w:Novak Ivo", {1000, 5000}}}},
      {"undone", {Reassign(1, "h2", "Šimić Ana"), Undo(2, 1)}, {{"w:Novak Ivo", {1000, 5000}}}},
      {"the undo undone",
       {Reassign(1, "h2", "Šimić Ana"), Undo(2, 1), Undo(3, 2)},
       {{"w:Šimić Ana", {1000, 5000}}}},
      {"the later wins",
       {Reassign(1, "h2", "Šimić Ana"), Reassign(2, "h2", "Ćosić Petra")},
       {{"w:Ćosić Petra", {1000, 5000}}}},
  };
  for (const Case& c : cases) {
    Identities ids;
    ids.corrections = c.corrections;
    const std::vector<Share> got = Attribution(ids).Shares(102, r, 1000, 5000);
    std::vector<std::pair<std::string, std::pair<Instant, Instant>>> shares;
    for (const Share& s : got) shares.push_back({s.holder.Key(), {s.begin, s.end}});
    EXPECT_EQ(shares, c.shares) << c.what;
  }
  // Two read-outs at one point: the second's stretch has no length, and still its holder.
  const std::vector<Share> none = Attribution(Identities{}).Shares(102, r, 5000, 5000);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].holder.Key(), "w:Novak Ivo");
  // A span cuts the stretch where its ends lie in it; a later one wins where they overlap.
  Identities ids;
  Correction span;
  span.number = 1;
  span.kind = CorrectionKind::Span;
  span.dosimeter = 102;
  // A share begins just after its `begin`, so a span from 2001 cuts the stretch at 2000: 1000 to
  // 2000, 2000 to 3000, 3000 to 5000.
  span.from = 2001;
  span.to = 3000;
  span.toWearer = "Ćosić Petra";
  ids.corrections.push_back(span);
  span.dosimeter = 103;  // another dosimeter's span touches nothing here
  span.number = 2;
  ids.corrections.push_back(span);
  const std::vector<Share> got = Attribution(ids).Shares(102, r, 1000, 5000);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].holder.Key() + std::to_string(got[0].end), "w:Novak Ivo2000");
  EXPECT_EQ(got[1].holder.Key() + std::to_string(got[1].end), "w:Ćosić Petra3000");
  // The share carries the number of the correction that gave it; number 2, for dosimeter 103, must
  // not appear.
  EXPECT_EQ(got[1].correction, 1);
  EXPECT_EQ(got[2].holder.Key() + std::to_string(got[2].end), "w:Novak Ivo5000");
}

}  // namespace
}  // namespace dz::kex
