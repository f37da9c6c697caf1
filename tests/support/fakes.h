// Test doubles of the platform services and a Program built on them.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "fake_outputs.h"
#include "program.h"
#include "service/link_lines.h"

namespace dz::test {

// Records everything written; attributes are recorded as "{attr}" markers in
// `log` so tests can check colours, while `text` holds the plain text.
class FakeConsole : public Console {
 public:
  void Write(std::string_view t) override {
    text.append(t);
    log.append(t);
  }
  void SetTextAttribute(int attr) override {
    attribute = attr;
    log += "{" + std::to_string(attr) + "}";
  }
  void RestoreTextAttribute() override { restored = true; }
  void Clear() {
    text.clear();
    log.clear();
  }

  std::string text;
  std::string log;
  int attribute = 7;
  bool restored = false;
};

// Keys typed in advance.  When the queue is empty, WaitKey calls `onEmpty`
// (default: fails the test and returns ESC, so no test hangs).
class FakeKeyboard : public Keyboard {
 public:
  bool KeyWaiting() override { return !keys.empty(); }
  uint8_t WaitKey() override;
  void Unread(uint8_t k) override { keys.push_front(k); }
  void Type(std::string_view s) {
    for (char c : s) keys.push_back(static_cast<uint8_t>(c));
  }
  void TypeExtended(uint8_t scan) {
    keys.push_back(0);
    keys.push_back(scan);
  }
  std::deque<uint8_t> keys;
  std::function<uint8_t()> onEmpty;
};

class FakeClock : public Clock {
 public:
  DateTime Now() override { return now; }
  void Pause(int ms) override {
    pauses.push_back(ms);
    elapsedMs += ms;
    if (onPause) onPause(ms);
  }
  // Moves only with the pauses and with what a test adds.
  int64_t Milliseconds() override { return elapsedMs; }
  DateTime now{2011, 8, 7, 0, 9, 0, 5, 3, 0};
  int64_t elapsedMs = 0;
  std::vector<int> pauses;
  std::function<void(int)> onPause;
};

class FakeTone : public Tone {
 public:
  void On(int hz) override {
    on = true;
    last = hz;
    ++changes;
  }
  void Off() override { on = false; }
  bool on = false;
  int last = 0;
  int changes = 0;
};

// A port that plays back bytes queued by the test and records what was sent,
// in order, as "sent" events interleaved with "received" ones.  A receive with
// nothing queued fails at once (status 0x80, data `failByte`); `onIdle` is
// called then, so a test can type a key or queue more.
class ScriptedPort : public PortService {
 public:
  PortStatus Init(int16_t port, uint8_t params) override {
    inits.push_back({port, params});
    return {};
  }
  PortStatus Send(int16_t port, uint8_t b) override {
    ports.push_back(port);
    sent.push_back(b);
    if (onSend) onSend(b);
    return {};
  }
  ReceiveAttempt Receive(int16_t port) override {
    ports.push_back(port);
    ++attempts;
    if (incoming.empty()) {
      ++failed;
      if (onIdle) onIdle();
      return {0x80, failByte};
    }
    const uint8_t b = incoming.front();
    incoming.pop_front();
    return {0, b};
  }
  void Queue(std::initializer_list<uint8_t> bytes) { incoming.insert(incoming.end(), bytes); }
  void Queue(const std::vector<uint8_t>& bytes) {
    incoming.insert(incoming.end(), bytes.begin(), bytes.end());
  }

  std::deque<uint8_t> incoming;
  std::vector<uint8_t> sent;
  std::vector<int16_t> ports;
  std::vector<std::pair<int16_t, uint8_t>> inits;
  int attempts = 0;
  int failed = 0;
  uint8_t failByte = 0;
  std::function<void()> onIdle;
  std::function<void(uint8_t)> onSend;
};

// A Program on fakes.  `port` defaults to the ScriptedPort; pass another.
struct TestProgram {
  explicit TestProgram(PortService* otherPort = nullptr);

  FakeConsole console;
  FakeKeyboard keyboard;
  FakeClock clock;
  FakeTone tone;
  ScriptedPort scripted;
  FakeTextOutputs outputs;
  Settings settings;
  int exitCode = -1;
  Program program;
  // The operator's lines of the link, as the program's run installs them.
  OperatorLinkLines linkLines{program};

  Program& operator*() { return program; }
  Program* operator->() { return &program; }
};

}  // namespace dz::test
