#include "export/formats/xlsx_output.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "export/formats/csv_output.h"
#include "export/readout/local_time.h"
#include "export/readout/name_text.h"
#include "platform/file_access.h"
#include "text/utf8.h"

namespace dz::kex {
namespace {

namespace fs = std::filesystem;

// The spreadsheet's day 0 is 1899-12-30: 25569 days before 1970-01-01.
constexpr double kDaysBefore1970 = 25569;
constexpr size_t kWidestColumn = 60;
constexpr int kTimeCharacters = 19;  // "2026-12-25 17:38:11"

struct Formats {
  lxw_format* header = nullptr;
  lxw_format* integer = nullptr;
  lxw_format* decimal = nullptr;
  lxw_format* time = nullptr;
};

size_t Characters(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += IsUtf8Continuation(c) ? 0 : 1;
  return n;
}

// A text cell as every text output shows it; the controls XML cannot hold
// (all below U+0020 but tab and line ends) as '?'.
std::string SheetText(const std::string& text) {
  std::string out = VisibleText(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') c = '?';
  return out;
}

// A sheet name may not hold [ ] : * ? / \ and has at most 31 characters.
std::string SheetName(const std::string& name) {
  std::string out;
  size_t characters = 0;
  for (unsigned char c : name) {
    if (std::string_view("[]:*?/\\").find(static_cast<char>(c)) != std::string_view::npos) continue;
    if (!IsUtf8Continuation(c) && ++characters > 31) break;
    out += static_cast<char>(c);
  }
  return out.empty() ? "Sheet1" : out;
}

// "+01:00": the zone's offset east of UTC at an instant.
std::string OffsetText(Instant at) {
  int offset = 0;
  InstantToLocal(at, offset);
  const int minutes = (offset < 0 ? -offset : offset) / 60;
  const char digits[] = {offset < 0 ? '-' : '+',
                         static_cast<char>('0' + minutes / 600),
                         static_cast<char>('0' + minutes / 60 % 10),
                         ':',
                         static_cast<char>('0' + minutes % 60 / 10),
                         static_cast<char>('0' + minutes % 10),
                         '\0'};
  return digits;
}

// The instant's local wall-clock time as the spreadsheet's day number.
double SheetDate(Instant at) {
  int offset = 0;
  const CivilTime t = InstantToLocal(at, offset);
  const int64_t day = DaysFromCivil(t.year, t.month, t.day);
  return static_cast<double>(day) + kDaysBefore1970 +
         (t.hour * 3600 + t.minute * 60 + t.second) / 86400.0;
}

// How wide a cell is shown, in characters.
size_t ShownWidth(const Cell& c) {
  switch (c.kind) {
    case Cell::Kind::Empty:
      return 0;
    case Cell::Kind::Text:
      return Characters(c.text);
    case Cell::Kind::Integer:
      return std::to_string(c.integer).size();
    case Cell::Kind::Decimal:
      return Decimal4(c.number).size();
    case Cell::Kind::Time:
      return kTimeCharacters;
    case Cell::Kind::Flag:
      return 5;
    case Cell::Kind::Bit:
      return 1;
  }
  return 0;
}

// The sheet's columns: one a table column, and after a column of instants
// the offset of each.
struct SheetColumns {
  std::vector<bool> times;         // per table column
  std::vector<std::string> names;  // per sheet column
  std::vector<size_t> widths;      // per sheet column
};

SheetColumns Layout(const Table& t) {
  SheetColumns s;
  s.times.assign(t.columns.size(), false);
  for (const auto& row : t.rows)
    for (size_t i = 0; i < row.size() && i < s.times.size(); ++i)
      if (row[i].kind == Cell::Kind::Time) s.times[i] = true;
  std::vector<size_t> widths(t.columns.size(), 0);
  for (const auto& row : t.rows)
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i)
      widths[i] = std::max(widths[i], ShownWidth(row[i]));
  for (size_t i = 0; i < t.columns.size(); ++i) {
    s.names.push_back(t.columns[i]);
    s.widths.push_back(std::max(widths[i], Characters(t.columns[i])));
    if (!s.times[i]) continue;
    s.names.push_back(t.columns[i] + "_utc_offset");
    s.widths.push_back(s.names.back().size());
  }
  for (size_t& w : s.widths) w = std::min(w + 2, kWidestColumn);
  return s;
}

lxw_error WriteCell(lxw_worksheet* ws, lxw_row_t row, lxw_col_t& col, const Cell& c, bool time,
                    const Formats& f) {
  lxw_error e = LXW_NO_ERROR;
  switch (c.kind) {
    case Cell::Kind::Empty:
      break;
    case Cell::Kind::Text:
      e = worksheet_write_string(ws, row, col, SheetText(c.text).c_str(), nullptr);
      break;
    case Cell::Kind::Integer:
      e = worksheet_write_number(ws, row, col, static_cast<double>(c.integer), f.integer);
      break;
    // The figure the CSV shows, to the same four decimals.
    case Cell::Kind::Decimal:
      e = worksheet_write_number(ws, row, col, std::stod(Decimal4(c.number)), f.decimal);
      break;
    case Cell::Kind::Time:
      e = worksheet_write_number(ws, row, col, SheetDate(c.at), f.time);
      if (e == LXW_NO_ERROR)
        e = worksheet_write_string(ws, row, col + 1, OffsetText(c.at).c_str(), nullptr);
      break;
    case Cell::Kind::Flag:
      e = worksheet_write_boolean(ws, row, col, c.yes, nullptr);
      break;
    case Cell::Kind::Bit:
      e = worksheet_write_number(ws, row, col, c.yes ? 1 : 0, f.integer);
      break;
  }
  col += time ? 2 : 1;
  return e;
}

lxw_error WriteSheet(lxw_workbook* wb, const Table& t) {
  lxw_worksheet* ws = workbook_add_worksheet(wb, SheetName(t.sheet).c_str());
  if (!ws) return LXW_ERROR_MEMORY_MALLOC_FAILED;
  Formats f{workbook_add_format(wb), workbook_add_format(wb), workbook_add_format(wb),
            workbook_add_format(wb)};
  format_set_bold(f.header);
  format_set_num_format(f.integer, "0");
  format_set_num_format(f.decimal, "0.0000");
  format_set_num_format(f.time, "yyyy-mm-dd hh:mm:ss");
  const SheetColumns s = Layout(t);
  for (size_t i = 0; i < s.widths.size(); ++i)
    worksheet_set_column(ws, static_cast<lxw_col_t>(i), static_cast<lxw_col_t>(i),
                         static_cast<double>(s.widths[i]), nullptr);
  worksheet_freeze_panes(ws, 1, 0);
  for (size_t i = 0; i < s.names.size(); ++i) {
    const lxw_error e = worksheet_write_string(ws, 0, static_cast<lxw_col_t>(i),
                                               SheetText(s.names[i]).c_str(), f.header);
    if (e != LXW_NO_ERROR) return e;
  }
  for (size_t r = 0; r < t.rows.size(); ++r) {
    lxw_col_t col = 0;
    for (size_t i = 0; i < t.rows[r].size() && i < s.times.size(); ++i) {
      const lxw_error e =
          WriteCell(ws, static_cast<lxw_row_t>(r + 1), col, t.rows[r][i], s.times[i], f);
      if (e != LXW_NO_ERROR) return e;
    }
  }
  return LXW_NO_ERROR;
}

// A new folder of this process's own in the system's temporary folder: the
// library writes the workbook and its parts there, and the exporter then
// saves the bytes as every output is saved.
bool MakePrivateFolder(fs::path& folder, std::string& reason) {
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  std::random_device random;
  for (int attempt = 0; !ec && attempt < 100; ++attempt) {
    folder = base / ("dozimetar-xlsx-" + std::to_string(random()));
    if (fs::create_directory(folder, ec) && !ec) {
      fs::permissions(folder, fs::perms::owner_all, ec);
      return true;
    }
  }
  reason = "no private folder for the spreadsheet (" + (ec ? ec.message() : "taken") + ")";
  return false;
}

// The folder's name as the library is given it: it opens files by narrow
// names (on Windows read in the ANSI code page).
bool LibraryPath(const fs::path& path, std::string& name, std::string& reason) {
  name = NarrowPath(path);
  if (!name.empty()) return true;
  reason = "the temporary folder " + Utf8Name(path) +
           " has no name of plain letters for the spreadsheet library; set TMP to a folder "
           "such as C:\\Temp";
  return false;
}

bool ReadBack(const fs::path& file, std::string& bytes, std::string& reason) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(file, ec);
  std::ifstream in(file, std::ios::binary);
  if (!ec) bytes.resize(static_cast<size_t>(size));
  if (ec || !in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    reason = "the spreadsheet made cannot be read back";
    return false;
  }
  return true;
}

// The workbook made in a private folder, read back, and the folder removed.
bool WorkbookInFolder(const Table& table, std::string& bytes, std::string& reason) {
  fs::path folder;
  if (!MakePrivateFolder(folder, reason)) return false;
  const fs::path sheet = folder / "sheet.xlsx";
  std::string folderName;
  bool ok = LibraryPath(folder, folderName, reason);
  if (ok) {
    const std::string file = folderName + "/sheet.xlsx";
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // rows go to the file as they are written
    options.tmpdir = const_cast<char*>(folderName.c_str());
    lxw_error e = LXW_ERROR_MEMORY_MALLOC_FAILED;
    if (lxw_workbook* wb = workbook_new_opt(file.c_str(), &options)) {
      e = WriteSheet(wb, table);
      const lxw_error closed = workbook_close(wb);
      if (e == LXW_NO_ERROR) e = closed;
    }
    ok = e == LXW_NO_ERROR;
    if (!ok) reason = std::string("the spreadsheet cannot be made: ") + lxw_strerror(e);
  }
  if (ok && !ReadBack(sheet, bytes, reason)) ok = false;
  std::error_code ec;
  fs::remove_all(folder, ec);
  return ok;
}

}  // namespace

bool XlsxWorkbook(const Table& table, std::string& bytes, std::string& reason) {
  // A sheet holds 1048576 rows: more is said, never cut short.
  if (table.rows.size() >= LXW_ROW_MAX) {
    reason = std::to_string(table.rows.size()) + " rows are more than a spreadsheet holds (" +
             std::to_string(LXW_ROW_MAX - 1) + " under the header); write fewer or as CSV";
    return false;
  }
  // A signal that ends the program meanwhile waits until the private folder
  // is gone: none is left behind in the temporary folder.
  bool ok = false;
  WithEndingSignalsHeld([&] { ok = WorkbookInFolder(table, bytes, reason); });
  return ok;
}

}  // namespace dz::kex
