/*
 * Passes the program's bytes to the instrument model within the call that sends them, and pulls
 * the model's answers out one at a time, through the faults if there are some.
 */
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
  // Counts bytes that reached the program, so dropped ones do not bring the stall nearer.
  const bool stalled = stallAfter >= 0 && static_cast<int64_t>(received.size()) >= stallAfter;
  if (port == wiredPort && !stalled) {
    while (const auto b = instrument.NextOutgoing()) {
      const sim::ByteFate fate = faults ? faults->Outgoing(*b) : sim::ByteFate{true, *b};
      // Tries the next byte in the same call; the receive fails only when none is left.
      if (!fate.send) continue;
      received.push_back(fate.byte);
      trace.push_back({false, fate.byte});
      return {0, fate.byte};
    }
  }
  ++failed;
  if (onIdle) onIdle();
  return {0x80, failByte};
}

}  // namespace dz::test
