#include "export/cli/option_table.h"

namespace dz::kex {
namespace {

const OptionRow* FindRow(std::span<const OptionRow> rows, std::string_view name) {
  for (const OptionRow& row : rows)
    if (row.name == name || (!row.alias.empty() && row.alias == name)) return &row;
  return nullptr;
}

}  // namespace

bool ReadOptionRows(std::span<const OptionRow> rows, const std::vector<std::string>& args,
                    Options& o, std::set<std::string_view>& given, std::string& error) {
  bool onlyFiles = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (onlyFiles || a.empty() || a[0] != '-' || a == "-") {
      o.files.push_back(a);
      continue;
    }
    if (a == "--") {
      onlyFiles = true;
      continue;
    }
    const OptionRow* row = FindRow(rows, a);
    if (!row) {
      // What follows an '=' is not shown: it may be a password
      // (--archive=postgresql://user:password@...).
      const size_t equals = a.find('=');
      error = "unknown option " + a.substr(0, equals) + (equals == std::string::npos ? "" : "=...");
      return false;
    }
    if (!given.insert(row->name).second && !row->repeats) {
      error = "option " + a + " given twice";
      return false;
    }
    GivenOption option{a, {}};
    for (int v = 0; v < row->values; ++v) {
      if (i + 1 >= args.size()) {
        error = row->missing.empty() ? "option " + a + " needs a value" : std::string(row->missing);
        return false;
      }
      option.values.push_back(args[++i]);
    }
    if (!row->set(option, o, error)) return false;
  }
  return true;
}

}  // namespace dz::kex
