// The PC clock on Windows (GetLocalTime) and pauses on a waitable timer, at
// high resolution where the system offers it, so that a 1 ms pause is 1 ms.
#pragma once
#include <windows.h>

#include "platform/clock.h"

namespace dz {

class Win32Clock : public Clock {
 public:
  Win32Clock();
  ~Win32Clock() override;
  Win32Clock(const Win32Clock&) = delete;
  Win32Clock& operator=(const Win32Clock&) = delete;
  DateTime Now() override;
  void Pause(int ms) override;

 private:
  HANDLE timer_ = nullptr;
};

}  // namespace dz
