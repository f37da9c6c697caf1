// dozimetar-export's command line read against its table of options: an
// option given twice, values that run out, and the reader's rules on a table
// of its own (a row that repeats, an alias, "--").
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "export/cli/option_table.h"
#include "export/cli/options.h"

namespace dz::kex {
namespace {

std::string Joined(const std::vector<std::string>& args) {
  std::string joined;
  for (const auto& a : args) joined += a + " ";
  return joined;
}

TEST(ExportOptions, AnOptionGivenTwiceIsWrongUsage) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // empty: accepted
  } cases[] = {
      {{"-o", "a.csv", "-o", "b.csv", "x.KEX"}, "option -o given twice"},
      {{"-o", "a.csv", "--output", "b.csv", "x.KEX"}, "option --output given twice"},
      {{"--archive", "A", "--archive", "B", "x.KEX"}, "option --archive given twice"},
      {{"--archive", "A", "--report", "2026", "--report", "2027"}, "option --report given twice"},
      {{"--json", "--json", "x.KEX"}, "option --json given twice"},
      {{"--copy-archive", "A", "B", "--copy-archive", "C", "D"},
       "option --copy-archive given twice"},
      {{"--archive", "A", "--period", "2026-01-01..2026-01-31", "--wearer", "X", "--wearer", "Y"},
       "option --wearer given twice"},
      {{"--archive", "A", "--year-summary", "2026", "--limit", "20", "--limit", "30"},
       "option --limit given twice"},
      // The files are a list: as many as given, also after "--".
      {{"a.KEX", "b.KEX", "--", "-c.KEX"}, ""},
      {{"--archive", "A", "--report", "2026", "--year-summary", "2026"},
       "--list, --people, --period, --report, --year-summary, --alerts and --chart go one at a "
       "time"},
      // Values that run out, and an option unknown.
      {{"--archive"}, "option --archive needs a value"},
      {{"--copy-archive", "A"}, "--copy-archive takes two archives: FROM TO"},
      {{"--frobnicate", "a.KEX"}, "unknown option --frobnicate"},
      // What a correction or a person records is shown in every listing: a
      // control character there could forge a line or steer the terminal.
      {{"--archive", "A", "--reassign", "7", "--read-out", "2026-03-02T09:30", "--to-wearer",
        "Novak Ivo", "--reason", "typo\n2  by chief: all to X"},
       "--reason may not hold control characters or invalid UTF-8"},
      {{"--archive", "A", "--reassign", "7", "--read-out", "2026-03-02T09:30", "--to-wearer",
        "Novak \x1b[2JIvo", "--reason", "typo"},
       "--to-wearer may not hold control characters or invalid UTF-8"},
      {{"--archive", "A", "--person-add", "P\t1", "Ana"},
       "--person-add may not hold control characters or invalid UTF-8"},
      {{"--archive", "A", "--person-name", "P1",
        "Ana \xff"
        "B"},
       "--person-name may not hold control characters or invalid UTF-8"},
      {{"--archive", "A", "--person-add", "P1",
        "\xc4\x8c"
        "a\xc4\x8d"
        "i\xc4\x87 \xc4\x90"
        "uro"},
       ""},
      // What follows '=' may be a password: it is not shown.
      {{"--archive=postgresql://desk:Secret@db/reg", "--list"}, "unknown option --archive=..."},
  };
  for (const Case& c : cases) {
    Options o;
    std::string error;
    EXPECT_EQ(ParseOptions(c.args, o, error), c.error.empty()) << Joined(c.args);
    EXPECT_EQ(error, c.error) << Joined(c.args);
  }
}

// A table of the reader's own: --tag takes a list, --level one value, -q is
// --quiet.
constexpr OptionRow kRows[] = {
    {"--tag", "", 1, true,
     [](const GivenOption& g, Options& o, std::string&) {
       o.files.push_back("tag:" + g.values[0]);
       return true;
     }},
    {"--level", "", 1, false,
     [](const GivenOption& g, Options& o, std::string& e) {
       if (g.values[0] == "bad") e = "no such level";
       o.output = g.values[0];
       return e.empty();
     }},
    {"--quiet", "-q", 0, false,
     [](const GivenOption&, Options& o, std::string&) {
       o.json = true;
       return true;
     }},
};

TEST(ExportOptionTable, ReadsEachRowAsItSays) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
    std::vector<std::string> files;  // what the reader left in o.files
    std::set<std::string_view> given;
  } cases[] = {
      {{"--tag", "a", "x", "--tag", "b"}, "", {"tag:a", "x", "tag:b"}, {"--tag"}},
      {{"--level", "-5", "-q"}, "", {}, {"--level", "--quiet"}},
      {{"--level", "1", "--level", "2"}, "option --level given twice", {}, {"--level"}},
      {{"-q", "--quiet"}, "option --quiet given twice", {}, {"--quiet"}},
      {{"--", "--level", "-"}, "", {"--level", "-"}, {}},
      {{"--level"}, "option --level needs a value", {}, {"--level"}},
      {{"--level", "bad"}, "no such level", {}, {"--level"}},
      {{"--tags", "a"}, "unknown option --tags", {}, {}},
  };
  for (const Case& c : cases) {
    Options o;
    std::set<std::string_view> given;
    std::string error;
    EXPECT_EQ(ReadOptionRows(kRows, c.args, o, given, error), c.error.empty()) << Joined(c.args);
    EXPECT_EQ(error, c.error) << Joined(c.args);
    EXPECT_EQ(o.files, c.files) << Joined(c.args);
    EXPECT_EQ(given, c.given) << Joined(c.args);
  }
}

}  // namespace
}  // namespace dz::kex
