#include "export/cli/output_target.h"

#include <cctype>
#include <system_error>

#include "export/cli/input_files.h"
#include "export/readout/name_text.h"
#include "platform/file_access.h"

namespace dz::kex {
namespace fs = std::filesystem;

namespace {

// Links followed before a name counts as a loop (the system's own limit).
constexpr int kMaxLinks = 40;

// The name of a file the exporter reads or keeps: never an output.
const char* ReservedKind(const std::string& name) {
  if (IsDataFileName(name)) return "a data file";
  for (const char* tail : {".sqlite", ".sqlite-wal", ".sqlite-shm", ".sqlite-journal"})
    if (EndsWithNoCase(name, tail)) return "an archive";
  return nullptr;
}

// `path` with every symbolic link at its end followed; empty on a loop.
fs::path FollowLinks(fs::path path) {
  for (int i = 0; i < kMaxLinks; ++i) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) return path;  // the open that follows gives the system's reason
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return {};
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  // Before either exists, the same name is the same file to be.
  const fs::path x = fs::absolute(a, ec).lexically_normal();
  const fs::path y = fs::absolute(b, ec).lexically_normal();
  return !ec && x == y;
}

}  // namespace

OutputTarget ResolveOutput(const std::string& path) {
  OutputTarget t;
  // Windows' CON and NUL by their bare names are the console and nothing;
  // any other device name, and those two with an extension or in a folder,
  // is meant as a file and would reach a printer or a serial port: refused
  // by the path check.
  if (const std::string device = BareDeviceName(path); !device.empty()) {
    t.kind = device == "CON" ? OutputKind::Console : OutputKind::Device;
    t.path = device;
    return t;
  }
  if (std::string problem = PathProblem(path); !problem.empty()) {
    t.kind = OutputKind::Refused;
    t.reason = problem;
    return t;
  }
  // What the name leads to, links followed by the system itself (a link of
  // /proc/self/fd to a pipe included).
  std::error_code ec;
  const fs::file_status st = fs::status(FsPath(path), ec);
  switch (st.type()) {
    case fs::file_type::character:
    case fs::file_type::fifo:
    case fs::file_type::socket:
      t.kind = OutputKind::Device;
      t.path = path;
      return t;
    case fs::file_type::directory:
      t.kind = OutputKind::Refused;
      t.reason = "Is a directory";
      return t;
    case fs::file_type::regular:
    case fs::file_type::not_found:
      break;
    default:
      t.kind = OutputKind::Refused;
      t.reason = ec ? ec.message() : "not a regular file, a character device or a FIFO";
      return t;
  }
  // A file: the one a link names is replaced, the link stays.
  const fs::path final = FollowLinks(FsPath(path));
  if (final.empty()) {
    t.kind = OutputKind::Refused;
    t.reason = "Too many levels of symbolic links";
    return t;
  }
  t.kind = OutputKind::File;
  t.path = Utf8Name(final);
  return t;
}

std::string OutputClash(const std::string& output, const std::vector<std::string>& inputs,
                        const std::string& archive) {
  const fs::path given = FsPath(output);
  const fs::path final = FollowLinks(given);
  for (const fs::path& name : {given, final}) {
    if (const char* kind = ReservedKind(Utf8Name(name.filename())))
      return std::string("has the name of ") + kind + "; -o is for the CSV or JSON only";
  }
  if (final.empty()) return {};  // a loop of links: refused when it is opened
  for (const std::string& input : inputs) {
    if (SameFile(final, FsPath(input))) return "is one of the input files (" + input + ")";
  }
  if (const std::string file = ArchiveFileAt(output, archive); !file.empty())
    return "is the archive " + file;
  return {};
}

std::string ArchiveFileAt(const std::string& path, const std::string& archive) {
  if (archive.empty()) return {};
  const fs::path final = FollowLinks(FsPath(path));
  if (final.empty()) return {};
  for (const char* tail : {"", "-wal", "-shm", "-journal"}) {
    if (SameFile(final, FsPath(archive + tail))) return archive + tail;
  }
  return {};
}

}  // namespace dz::kex
