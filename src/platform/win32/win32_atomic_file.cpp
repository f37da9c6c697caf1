/*
 * Saves a file on Windows by writing a hidden temporary file beside the target and renaming it
 * over the target at the end. Begin splits the path and creates the temporary file; the caller
 * then passes the bytes to Write, in one or more calls, and finishes with Commit. A failed Write
 * or Commit deletes the temporary file and ends the save, and so does destroying the object before
 * Commit has succeeded.
 */
#include "platform/win32/win32_atomic_file.h"

#include <windows.h>
// after windows.h
#include <bcrypt.h>

#include "platform/win32/win32_paths.h"
#include "platform/win32/win32_text.h"

namespace dz {
namespace {

constexpr int kNameAttempts = 100;

// Six letters or digits nobody can guess, from the system's random source,
// so that two programs saving one file never meet at a temporary name.
std::string RandomTag() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6];
  if (BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    unsigned long long mix = static_cast<unsigned long long>(counter.QuadPart) ^
                             (static_cast<unsigned long long>(GetCurrentProcessId()) << 24);
    // Without the random source, the bytes come from the clock counter and process id. The high
    // bits are taken because the low bits of such a sequence repeat after few steps.
    for (unsigned char& b : bytes) {
      mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
      b = static_cast<unsigned char>(mix >> 33);
    }
  }
  std::string tag;
  // The divisor is 62, as sizeof also counts the closing zero: byte 200 gives index 14, the letter
  // O.
  for (unsigned char b : bytes) tag += kChars[b % (sizeof kChars - 1)];
  return tag;
}

class Win32AtomicFile : public AtomicFile {
 public:
  Win32AtomicFile(std::wstring target, bool olderFileExists)
      : target_(std::move(target)), olderFileExists_(olderFileExists) {}
  ~Win32AtomicFile() override { Discard(); }

  // Creates the temporary file beside the target; false with the system's
  // error in GetLastError().
  bool Create(const std::wstring& dir, const std::wstring& base) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      const std::wstring name = dir + L"." + base + L"." + Widen(RandomTag()) + L".tmp";
      // CREATE_NEW tests for the name and takes it in one step, so an existing file is never
      // opened; only a name already taken leads to another attempt.
      handle_ = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_HIDDEN, nullptr);
      if (handle_ != INVALID_HANDLE_VALUE) {
        tempPath_ = name;
        return true;
      }
      if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    }
    return false;
  }

  bool Write(std::string_view bytes, FileFailure& failure) override {
    if (handle_ == INVALID_HANDLE_VALUE) return Fail(ERROR_INVALID_HANDLE, failure);
    while (!bytes.empty()) {
      // WriteFile takes a 32-bit count, so large input goes in pieces: 2.5 MiB becomes 1, 1 and
      // 0.5 MiB.
      const DWORD chunk = bytes.size() > (1u << 20) ? (1u << 20) : static_cast<DWORD>(bytes.size());
      DWORD written = 0;
      if (!WriteFile(handle_, bytes.data(), chunk, &written, nullptr)) {
        return Fail(GetLastError(), failure);
      }
      // Success with no bytes written would otherwise repeat this loop for ever.
      if (written == 0) return Fail(ERROR_DISK_FULL, failure);
      bytes.remove_prefix(written);
    }
    return true;
  }

  bool Commit(FileFailure& failure) override {
    if (handle_ == INVALID_HANDLE_VALUE) return Fail(ERROR_INVALID_HANDLE, failure);
    if (!FlushFileBuffers(handle_)) return Fail(GetLastError(), failure);
    const HANDLE h = handle_;
    // Cleared before the close, so that Discard, reached through Fail, does not close the same
    // handle twice.
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(h)) return Fail(GetLastError(), failure);
    // The temporary file is hidden; the saved one is an ordinary file.
    SetFileAttributesW(tempPath_.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!MoveFileExW(tempPath_.c_str(), target_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return Fail(GetLastError(), failure);
    }
    // An empty path tells the destructor that there is nothing left to delete.
    tempPath_.clear();
    return true;
  }

 private:
  void Discard() {
    // Closed before the delete, because the file was opened without sharing and cannot be deleted
    // while this handle is open.
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    if (!tempPath_.empty()) DeleteFileW(tempPath_.c_str());
    tempPath_.clear();
  }

  // The error code arrives by value, read before Discard makes system calls that may change
  // GetLastError.
  bool Fail(DWORD error, FileFailure& failure) {
    Discard();
    failure.reason = SystemMessage(error);
    failure.olderFileStays = olderFileExists_;
    return false;
  }

  std::wstring target_;
  bool olderFileExists_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  std::wstring tempPath_;
};

}  // namespace

std::unique_ptr<AtomicFile> Win32AtomicFileWriter::Begin(const std::string& path,
                                                         FileFailure& failure) {
  // The long form past 260 characters; `\` and `/` both separate.
  const std::wstring target = SystemPath(path);
  // The separator stays with the folder: "C:\data\a.txt" gives "C:\data\" and "a.txt", while
  // "C:a.txt" gives "C:" and "a.txt".
  const size_t slash = target.find_last_of(L"/\\:");
  const std::wstring dir =
      slash == std::wstring::npos ? std::wstring() : target.substr(0, slash + 1);
  const std::wstring base = slash == std::wstring::npos ? target : target.substr(slash + 1);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  failure.olderFileStays = exists;
  if (base.empty() || (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY))) {
    failure.reason = SystemMessage(ERROR_ACCESS_DENIED);  // what Windows says of a folder
    return nullptr;
  }
  auto file = std::make_unique<Win32AtomicFile>(target, exists);
  if (!file->Create(dir, base)) {
    failure.reason = SystemMessage(GetLastError());
    return nullptr;
  }
  return file;
}

}  // namespace dz
