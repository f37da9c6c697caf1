// File paths as Windows takes them: the reasons of Windows' own why a path
// can be no file (a device name, a drive that does not exist, a network
// path that cannot be reached), where a path lies (this machine's disk or a
// network drive), and the long form of a path for the system's wide calls.
#pragma once
#include <windows.h>

#include <string>

namespace dz {

// Why `path` can be no file here, in words for a clerk, or empty:
// "PRN is a printer port of Windows, not a file name", "drive Q: does not
// exist", "the network path \\server\share cannot be reached: ...".
std::string WindowsPathProblem(const std::string& path);

// Where `path` lies when that is a network: "a network path (\\server\share)"
// or "a network drive (Z:)"; empty for this machine's own disks.  A path
// that does not exist yet is judged by the drive or share it names.
std::string NetworkLocation(const std::string& path);

// `path` for the wide calls: as it is, or in its \\?\ form (absolute, with
// `\` only) when it is longer than the system's classic limit of 260
// characters, which the \\?\ form lifts.
std::wstring SystemPath(const std::string& path);

}  // namespace dz
