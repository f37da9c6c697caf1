/*
 * Picks the format of a table from the options and passes it to the matching writer.
 */
#include "export/cli/table_output.h"

#include "export/cli/output_file.h"
#include "export/formats/csv_output.h"
#include "export/formats/xlsx_output.h"

namespace dz::kex {

bool WriteTableReported(AtomicFileWriter& files, const Options& o, const Table& table,
                        std::string& messages) {
  if (!IsXlsxPath(o.output))
    return WriteTextReported(files, o.output, TableCsv(table, o.csvExcel ? kExcelCsv : kPlainCsv),
                             messages);
  std::string bytes, reason;
  // The workbook is built in memory first, so a failure here leaves an older output untouched.
  if (!XlsxWorkbook(table, bytes, reason)) {
    messages += "dozimetar-export: " + o.output + ": " + reason + "\n";
    return false;
  }
  // A workbook is zipped bytes, which VisibleText must not alter.
  return WriteOutputReported(files, o.output, bytes, messages);
}

}  // namespace dz::kex
