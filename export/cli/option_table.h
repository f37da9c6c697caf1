// The command line read against a table of options: one row an option, with
// its name, how many values follow it, whether it may be given again, and
// what it sets in Options.  A new option is one row of options.cpp's table.
#pragma once
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/cli/options.h"

namespace dz::kex {

// One option as the command line gave it: its name as typed (an alias or
// the name) and the values that followed it.
struct GivenOption {
  std::string_view name;
  std::vector<std::string> values;
};

// Reads the option's values into `o`; false with `error` when a value is not
// one the option takes.
using SetOption = bool (*)(const GivenOption& given, Options& o, std::string& error);

struct OptionRow {
  std::string_view name;   // "--output"
  std::string_view alias;  // "-o", or empty
  int values = 0;          // how many values follow it
  bool repeats = false;    // it takes a list: each time adds to it
  SetOption set = nullptr;
  // Said when the values run out; empty: "option NAME needs a value".
  std::string_view missing = {};
};

// Reads `args` (those after the program name) against `rows`: an argument
// that is no option (or "-", or any after "--") is a file, put in o.files; an
// option's values go to its row's `set`.  `given` receives the name of each
// row given.  False with `error` at the first unknown option, missing value,
// refused value, or option given twice that does not repeat; `o` is then
// partly set.
bool ReadOptionRows(std::span<const OptionRow> rows, const std::vector<std::string>& args,
                    Options& o, std::set<std::string_view>& given, std::string& error);

}  // namespace dz::kex
