#include "platform/linux/sdl_tone.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>

namespace dz {

namespace {

// A quarter of full scale: clearly heard, never harsh.
constexpr int16_t kAmplitude = 8000;

// ALSA's library writes its complaints (no sound card, no default device)
// straight onto standard error, that is onto the operator's screen.  A
// machine without sound is no error here, so its reporter is given nothing
// to say.  SDL loads the library itself; opening it here first reaches the
// same copy.
extern "C" void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa(void*& library) {
  library = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!library) return;
  using Reporter = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetReporter = int (*)(Reporter);
  if (auto set = reinterpret_cast<SetReporter>(::dlsym(library, "snd_lib_error_set_handler"))) {
    set(&QuietAlsaError);
  }
}

}  // namespace

std::unique_ptr<SdlTone> SdlTone::Open(std::string* reason) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the program restores the terminal itself
  std::unique_ptr<SdlTone> tone(new SdlTone);
  QuietAlsa(tone->alsa_);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (reason) *reason = SDL_GetError();
    return nullptr;
  }
  tone->audioStarted_ = true;
  SDL_AudioSpec want;
  std::memset(&want, 0, sizeof want);
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;  // about 12 ms: each record's new pitch is heard at once
  want.callback = &SdlTone::Fill;
  want.userdata = tone.get();
  SDL_AudioSpec have;
  tone->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (tone->device_ == 0) {
    if (reason) *reason = SDL_GetError();
    return nullptr;  // the destructor lets go of SDL audio
  }
  tone->sampleRate_ = have.freq;
  return tone;  // paused: the device runs only while a tone sounds
}

SdlTone::~SdlTone() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (alsa_) ::dlclose(alsa_);
}

void SdlTone::On(int hz) {
  hz_.store(hz > 0 ? hz : 0);
  if (!playing_) {
    SDL_PauseAudioDevice(device_, 0);
    playing_ = true;
  }
}

void SdlTone::Off() {
  hz_.store(0);
  if (playing_) {
    SDL_PauseAudioDevice(device_, 1);
    playing_ = false;
  }
}

void SdlTone::Fill(void* self, Uint8* stream, int length) {
  auto& tone = *static_cast<SdlTone*>(self);
  auto* samples = reinterpret_cast<int16_t*>(stream);
  const int count = length / static_cast<int>(sizeof(int16_t));
  const int hz = tone.hz_.load();
  if (hz == 0) {
    std::memset(stream, 0, static_cast<size_t>(length));
    tone.phase_ = 0.0;
    return;
  }
  const double step = static_cast<double>(hz) / tone.sampleRate_;
  for (int i = 0; i < count; ++i) {
    samples[i] = tone.phase_ < 0.5 ? kAmplitude : static_cast<int16_t>(-kAmplitude);
    tone.phase_ += step;
    if (tone.phase_ >= 1.0) tone.phase_ -= static_cast<int>(tone.phase_);
  }
}

}  // namespace dz
