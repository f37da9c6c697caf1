#include "platform/win32/win32_tone.h"

#include <algorithm>

#include "platform/win32/win32_text.h"

namespace dz {
namespace {

constexpr int kSampleRate = 22050;
constexpr int kBufferMs = 100;
constexpr uint8_t kHigh = 128 + 40;  // a quarter of full scale: a tone, not a blast
constexpr uint8_t kLow = 128 - 40;

std::string WaveOutMessage(MMRESULT r) {
  wchar_t text[MAXERRORLENGTH] = {};
  if (waveOutGetErrorTextW(r, text, MAXERRORLENGTH) != MMSYSERR_NOERROR) {
    return "waveOut error " + std::to_string(r);
  }
  return Narrow(text);
}

}  // namespace

std::vector<uint8_t> SquareWave(int hz, int sampleRate, int ms) {
  if (hz <= 0) return {};
  // Whole periods only, so the loop joins without a step; the period keeps
  // its exact length on average by spreading the rounding over the buffer.
  const long long periods = std::max<long long>(1, static_cast<long long>(hz) * ms / 1000);
  const long long samples = periods * sampleRate / hz;
  std::vector<uint8_t> wave(static_cast<size_t>(samples > 0 ? samples : 1));
  for (size_t i = 0; i < wave.size(); ++i) {
    // Position in the period, in halves: even half high, odd half low.
    const long long half = static_cast<long long>(i) * hz * 2 / sampleRate;
    wave[i] = half % 2 == 0 ? kHigh : kLow;
  }
  return wave;
}

std::unique_ptr<Win32Tone> Win32Tone::Open(std::string* reason) {
  if (waveOutGetNumDevs() == 0) {
    if (reason) *reason = "no wave output device";
    return nullptr;
  }
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = kSampleRate;
  format.wBitsPerSample = 8;
  format.nBlockAlign = 1;
  format.nAvgBytesPerSec = kSampleRate;
  HWAVEOUT device = nullptr;
  const MMRESULT r = waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
  if (r != MMSYSERR_NOERROR) {
    if (reason) *reason = WaveOutMessage(r);
    return nullptr;
  }
  return std::unique_ptr<Win32Tone>(new Win32Tone(device));
}

Win32Tone::~Win32Tone() {
  Stop();
  waveOutClose(device_);
}

void Win32Tone::Stop() {
  if (!queued_) return;
  waveOutReset(device_);
  waveOutUnprepareHeader(device_, &header_, sizeof header_);
  queued_ = false;
  hz_ = 0;
}

void Win32Tone::On(int hz) {
  if (hz == hz_ && queued_) return;
  Stop();
  wave_ = SquareWave(hz, kSampleRate, kBufferMs);
  if (wave_.empty()) return;
  header_ = WAVEHDR{};
  header_.lpData = reinterpret_cast<LPSTR>(wave_.data());
  header_.dwBufferLength = static_cast<DWORD>(wave_.size());
  header_.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  header_.dwLoops = 0xFFFFFFFF;  // until Off
  if (waveOutPrepareHeader(device_, &header_, sizeof header_) != MMSYSERR_NOERROR) return;
  if (waveOutWrite(device_, &header_, sizeof header_) != MMSYSERR_NOERROR) {
    waveOutUnprepareHeader(device_, &header_, sizeof header_);
    return;
  }
  queued_ = true;
  hz_ = hz;
}

void Win32Tone::Off() {
  Stop();
}

}  // namespace dz
