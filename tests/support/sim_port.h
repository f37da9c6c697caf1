// SimPort: a PortService that wires the program's link code straight to the
// in-process instrument model.  Deterministic and without timing: no time
// passes in the instrument unless a test calls instrument.Advance().
//
//   dz::test::SimPort port;                 // default instrument (fw 126, 0 records)
//   dz::test::TestProgram t(&port);
//   Connect(*t);                            // the link code talks to the model
//   EXPECT_EQ(port.sent, (std::vector<uint8_t>{0x00, 'a'}));
//
// - Send(port 0) hands the byte to the instrument at once.
// - Receive(port 0) returns the instrument's next byte (status 0) or, when it
//   has none ready (nothing to say, safe mode waiting for 0xFC, or stalled),
//   fails at once with status 0x80 and data `failByte`, after calling `onIdle`
//   (where a test may type a key, feed the instrument, or lift a stall).
// - `stallAfter` = N: once the program has received N bytes in all, further
//   receives fail until the test sets it back to -1 (a mid-reply stall).
// - Only `wiredPort` (default 0, COM1) reaches the instrument; the other port
//   has nothing attached: sends vanish, receives fail.
// - `faults`, when set, are the simulator's faults on the bytes the instrument
//   sends (--drop-byte and the like): a lost byte never reaches the program.
// - `trace` records the line in order, both ways.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "model/default_instrument.h"
#include "model/instrument.h"
#include "model/line_faults.h"
#include "platform/port_service.h"

namespace dz::test {

class SimPort : public PortService {
 public:
  // The default instrument of MakeInstrument, no records.
  SimPort();
  explicit SimPort(sim::InstrumentState state);

  PortStatus Init(int16_t port, uint8_t params) override;
  PortStatus Send(int16_t port, uint8_t byte) override;
  ReceiveAttempt Receive(int16_t port) override;

  struct LineByte {
    bool toInstrument;  // true: sent by the program
    uint8_t byte;
  };

  sim::Instrument instrument;
  int16_t wiredPort = 0;
  int64_t stallAfter = -1;
  uint8_t failByte = 0;
  std::function<void()> onIdle;
  std::optional<sim::LineFaults> faults;

  std::vector<uint8_t> sent;      // every byte the program sent to the instrument
  std::vector<uint8_t> received;  // every byte the program received
  std::vector<LineByte> trace;    // both, in order
  std::vector<std::pair<int16_t, uint8_t>> inits;
  int attempts = 0;
  int failed = 0;
};

}  // namespace dz::test
