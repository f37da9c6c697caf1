// dozimetar-export's run on real files: files that fail are named and left
// out, and output is saved whole through the platform's atomic file writer.
#include "export/cli/export_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/linux/posix_atomic_file.h"
#include "support/temp_dir.h"

namespace dz::kex {
namespace {

class ExportRun : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return tmp.Path(name); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  test::TempDir tmp{"dz_export_test"};
  const std::string& dir = tmp.path();
  PosixAtomicFileWriter files;
};

TEST_F(ExportRun, AFileThatFailsIsNamedAndTheOthersAreWritten) {
  std::ofstream(Path("bad.KEX")) << "hello\n";
  std::ofstream(Path("old.csv")) << "old";
  Options o;
  o.files = {Path("bad.KEX"), Path("missing.KEX")};
  o.output = Path("old.csv");
  std::string messages;
  EXPECT_EQ(RunExport(o, files, messages), kExitFailed);
  EXPECT_NE(messages.find(Path("bad.KEX") + ":1: error: not a data file"), std::string::npos)
      << messages;
  EXPECT_NE(messages.find(Path("missing.KEX") + ": error: cannot be read: No such file"),
            std::string::npos)
      << messages;
  EXPECT_EQ(Read(Path("old.csv")).substr(0, 5), "file,");
  // Only the output remains: no temporary file beside it.
  int count = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) count += e.exists() ? 1 : 0;
  EXPECT_EQ(count, 2);
}

TEST_F(ExportRun, OutputThatCannotBeWrittenFailsAndLeavesNothing) {
  Options o;
  o.files = {};
  o.output = Path("no-such-folder/out.csv");
  std::string messages;
  EXPECT_EQ(RunExport(o, files, messages), kExitFailed);
  EXPECT_NE(messages.find("cannot be written: No such file or directory"), std::string::npos)
      << messages;
}

}  // namespace
}  // namespace dz::kex
