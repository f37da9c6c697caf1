// The download tone on the sound card through waveOut: a steady square wave
// at the frequency last turned on, looped by the device until turned off.
#pragma once
#include <windows.h>
// after windows.h
#include <mmsystem.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/tone.h"

namespace dz {

class Win32Tone : public Tone {
 public:
  // Opens the default wave output.  Null, with the reason, when there is no
  // audio device; the caller then stays silent.
  static std::unique_ptr<Win32Tone> Open(std::string* reason);
  ~Win32Tone() override;
  Win32Tone(const Win32Tone&) = delete;
  Win32Tone& operator=(const Win32Tone&) = delete;

  void On(int hz) override;
  void Off() override;

 private:
  explicit Win32Tone(HWAVEOUT device) : device_(device) {}
  void Stop();

  HWAVEOUT device_;
  WAVEHDR header_{};
  bool queued_ = false;
  std::vector<uint8_t> wave_;
  int hz_ = 0;
};

// One buffer of whole periods of a square wave at `hz` (8-bit samples at
// `sampleRate`), about `ms` long, to be played in a loop without a click.
std::vector<uint8_t> SquareWave(int hz, int sampleRate, int ms);

}  // namespace dz
