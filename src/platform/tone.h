// The speaker: a steady square-wave tone until it is turned off.
#pragma once

namespace dz {

class Tone {
 public:
  virtual ~Tone() = default;
  virtual void On(int hz) = 0;
  virtual void Off() = 0;
};

// A tone that stays silent: no audio device, or sound turned off.
class SilentTone : public Tone {
 public:
  void On(int) override {}
  void Off() override {}
};

}  // namespace dz
