// Small stand-ins the benchmarks share: a screen that swallows its text, a
// keyboard that always answers one key, CPU time, and a program end that
// does nothing.
#pragma once
#include <sys/resource.h>

#include <cstdint>
#include <string_view>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/linux/posix_atomic_file.h"
#include "platform/linux/posix_text_outputs.h"

namespace bench {

// Files, printers and print commands of this machine, as the program has them.
struct RealOutputs {
  dz::PosixAtomicFileWriter files;
  dz::PosixTextOutputs outputs{files};
};

class NullConsole : public dz::Console {
 public:
  void Write(std::string_view) override {}
  void SetTextAttribute(int) override {}
  void RestoreTextAttribute() override {}
};

// No key is ever waiting; a key read gives `key`.
class ConstantKeyboard : public dz::Keyboard {
 public:
  explicit ConstantKeyboard(uint8_t key) : key_(key) {}
  bool KeyWaiting() override { return false; }
  uint8_t WaitKey() override { return key_; }
  void Unread(uint8_t) override {}

 private:
  uint8_t key_;
};

// User and system CPU time of this process, in seconds.
inline double CpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline void NoEnd(int) {}

}  // namespace bench
