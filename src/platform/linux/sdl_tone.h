// The download tone on the sound card: a steady square wave through SDL2
// audio at the frequency last turned on, until it is turned off.
#pragma once
#include <SDL.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/tone.h"

namespace dz {

class SdlTone : public Tone {
 public:
  // Opens the default audio output.  Null, with the reason, when there is no
  // audio device; the caller then stays silent.
  static std::unique_ptr<SdlTone> Open(std::string* reason);
  ~SdlTone() override;
  SdlTone(const SdlTone&) = delete;
  SdlTone& operator=(const SdlTone&) = delete;

  void On(int hz) override;
  void Off() override;

 private:
  SdlTone() = default;
  // Runs on SDL's audio thread: fills `stream` with the wave (or silence).
  static void Fill(void* self, Uint8* stream, int length);

  void* alsa_ = nullptr;  // the sound library, held while its reporter is quiet
  bool audioStarted_ = false;
  SDL_AudioDeviceID device_ = 0;
  int sampleRate_ = 0;
  bool playing_ = false;    // the device runs (On and Off's own)
  std::atomic<int> hz_{0};  // 0: silent; written by On/Off, read by Fill
  double phase_ = 0.0;      // Fill's own, 0 to 1 over one period
};

}  // namespace dz
