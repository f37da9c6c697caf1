#include "support/sim_port.h"

namespace dz::test {

SimPort::SimPort() : SimPort(sim::MakeInstrument(sim::InstrumentSetup{})) {}

SimPort::SimPort(sim::InstrumentState state) : instrument(state) {}

PortStatus SimPort::Init(int16_t port, uint8_t params) {
  inits.push_back({port, params});
  return {};
}

PortStatus SimPort::Send(int16_t port, uint8_t byte) {
  if (port != wiredPort) return {0x80, "nothing attached"};
  sent.push_back(byte);
  trace.push_back({true, byte});
  instrument.Receive(byte);
  return {};
}

ReceiveAttempt SimPort::Receive(int16_t port) {
  ++attempts;
  const bool stalled = stallAfter >= 0 && static_cast<int64_t>(received.size()) >= stallAfter;
  if (port == wiredPort && !stalled) {
    if (const auto b = instrument.NextOutgoing()) {
      received.push_back(*b);
      trace.push_back({false, *b});
      return {0, *b};
    }
  }
  ++failed;
  if (onIdle) onIdle();
  return {0x80, failByte};
}

}  // namespace dz::test
