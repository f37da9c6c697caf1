// The data files a command line names: a file as given, or a folder walked
// for the data files in it and below, NAME.KEX and the numbered backups
// NAME.KEX.~N~ that a later save made of one (they are data files too).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "export/formats/json_output.h"

namespace dz::kex {

// True for the name of a data file: it ends in .KEX (any case), or is such a
// name with a backup's ".~N~" after it.
bool IsDataFileName(std::string_view name);

// The names the file arguments `args` stand for, in order.  cmd and
// PowerShell hand * and ? to the program as typed: on Windows each pattern is
// replaced by the names it matches, as a Linux shell would have done, and a
// pattern that matches nothing goes to `failed` ("no such file"); a name
// Windows gives a device (AUX.KEX) or a drive that does not exist goes there
// with its reason, never opened.  Elsewhere `args` as they are.
std::vector<std::string> NamedFiles(const std::vector<std::string>& args,
                                    std::vector<FailedFile>* failed = nullptr);

// The files of `args` (as NamedFiles names them) in order, each folder
// replaced by the data files in it (sorted by path).  A folder that cannot be read or holds no data file is
// added to `failed`.
std::vector<std::string> ExpandInputs(const std::vector<std::string>& args,
                                      std::vector<FailedFile>& failed);

// `files` with the numbered backups NAME.KEX.~N~ that lie beside each
// NAME.KEX given (a regular file each) and were not given themselves, each
// right after its NAME.KEX, in the order of N.  `added` receives the
// backups added.  A later save that moved an earlier read-out of the day
// aside leaves it there: an import of *.KEX alone would lose it.
std::vector<std::string> WithBackupsBeside(const std::vector<std::string>& files,
                                           std::vector<std::string>& added);

}  // namespace dz::kex
