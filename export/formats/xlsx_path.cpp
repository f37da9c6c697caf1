/*
 * Tells a spreadsheet path by its ending alone, folding only ASCII capitals; the file itself is
 * not looked at.
 */
#include "export/formats/xlsx_output.h"

namespace dz::kex {

bool IsXlsxPath(const std::string& path) {
  static const std::string kEnd = ".xlsx";
  // Refuses a bare ".xlsx" and keeps the subtraction below from wrapping.
  if (path.size() <= kEnd.size()) return false;
  for (size_t i = 0; i < kEnd.size(); ++i) {
    const char c = path[path.size() - kEnd.size() + i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != kEnd[i]) return false;
  }
  return true;
}

}  // namespace dz::kex
