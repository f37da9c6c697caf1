#include "platform/win32/win32_clock.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace dz {

Win32Clock::Win32Clock() {
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                  TIMER_ALL_ACCESS);
  // Older systems know no high-resolution timer: an ordinary one, which the
  // system's tick (often 15.6 ms) may round up.
  if (!timer_) timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
}

Win32Clock::~Win32Clock() {
  if (timer_) CloseHandle(timer_);
}

DateTime Win32Clock::Now() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  DateTime t;
  t.year = local.wYear;
  t.month = local.wMonth;
  t.day = local.wDay;
  t.weekday = local.wDayOfWeek;  // 0 = Sunday
  t.hour = local.wHour;
  t.minute = local.wMinute;
  t.second = local.wSecond;
  t.hundredths = local.wMilliseconds / 10;
  return t;
}

void Win32Clock::Pause(int ms) {
  if (ms <= 0) return;
  LARGE_INTEGER due{};
  due.QuadPart = -static_cast<LONGLONG>(ms) * 10000;  // relative, in 100 ns steps
  if (timer_ && SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
    WaitForSingleObject(timer_, INFINITE);
    return;
  }
  Sleep(static_cast<DWORD>(ms));
}

}  // namespace dz
