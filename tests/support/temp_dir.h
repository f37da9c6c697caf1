// A fresh directory in the system's temporary folder for one test, removed
// with everything in it when the test ends.  On Linux and Windows alike.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace dz::test {

class TempDir {
 public:
  // `prefix` names the test in the directory's name: /tmp/PREFIXxxxxxxxx.
  // create_directory makes a new one or fails, so no two tests share one.
  explicit TempDir(const std::string& prefix) {
    namespace fs = std::filesystem;
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const fs::path candidate =
          fs::temp_directory_path() / (prefix + std::to_string(random() % 100000000u));
      std::error_code ec;
      if (fs::create_directory(candidate, ec)) path_ = candidate.generic_string();
    }
    EXPECT_FALSE(path_.empty()) << "no temporary directory for " << prefix;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace dz::test
