// The temporary files of the saves in progress, in fixed storage, so that a
// signal handler that ends the program can remove them without allocating or
// locking: a save registers its temporary names and takes them back when done.
#pragma once
#include <atomic>
#include <cstddef>
#include <string>

namespace dz {

class TempFileRegistry {
 public:
  static constexpr int kSlots = 16;
  static constexpr size_t kPathRoom = 4096;

  // Records `path`; the slot to hand back to Remove, or -1 when every slot is
  // taken or the path is too long (the save goes on; only a signal during it
  // would leave that file behind).
  int Add(const std::string& path);
  void Remove(int slot);
  // Unlinks every recorded path.  Async-signal-safe: only atomic loads and unlink.
  void UnlinkAll();

 private:
  enum : int { kFree = 0, kFilling = 1, kInUse = 2 };
  struct Slot {
    std::atomic<int> state{kFree};
    char path[kPathRoom];
  };
  static_assert(std::atomic<int>::is_always_lock_free);
  Slot slots_[kSlots];
};

}  // namespace dz
