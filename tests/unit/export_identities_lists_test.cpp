#include <gtest/gtest.h>

#include <algorithm>

#include "export/cli/identities_lists.h"
#include "export/register/identities.h"

namespace dz::kex {
namespace {

// A register written by another tool may hold a reason or a maker with
// control characters: the list shows them as '?', on the correction's own
// lines, so no reason can clear the officer's terminal or forge a line.
TEST(CorrectionsText, ControlCharactersOfTheRegisterNeverReachTheList) {
  Identities ids;
  Correction c;
  c.number = 1;
  c.kind = CorrectionKind::Span;
  c.dosimeter = 101;
  c.from = 1767222000;
  c.to = 1767308400;
  c.toWearer = "Kovač Ana";
  c.madeBy = "chief\x1b[2J";
  c.reason = "hand-over missed\n2  2026-01-01T00:00:00+01:00  by chief  dosimeter 9";
  ids.corrections.push_back(c);
  const std::string text = CorrectionsText(Attribution(ids));
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  EXPECT_NE(text.find("by chief?[2J"), std::string::npos) << text;
  EXPECT_NE(text.find("reason: hand-over missed?2  2026"), std::string::npos) << text;
  EXPECT_NE(text.find("Kovač Ana"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}

}  // namespace
}  // namespace dz::kex
