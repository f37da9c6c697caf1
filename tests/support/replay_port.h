// ReplayPort: a PortService that plays back a byte trace (a DOZIMETAR_TRACE
// file, dozimetar-sim's --log, a session's golden trace).  What the program
// sends is checked against the TX records in order; the RX records are what
// the instrument sends, each handed out once every TX record before it has
// been sent.  A receive whose next record is a TX (or that comes after the
// last record) fails at once, as on a line where the instrument is waiting.
// Events and bytes the line lost ("dropped") are passed over.
//
//   std::vector<LineRecord> records;
//   ASSERT_TRUE(test::ReadTrace(path, records, error)) << error;
//   test::ReplayPort port(records);
//   ... run the program on it ...
//   EXPECT_EQ(port.problem, "");   // it sent what the trace says, in order
//   EXPECT_TRUE(port.AtEnd());     // and took every byte of it
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/port_service.h"
#include "text/line_record.h"

namespace dz::test {

// Reads a trace file; lines that are not records (blank lines, comments) are
// passed over.  False with the reason when the file cannot be read.
bool ReadTrace(const std::string& path, std::vector<LineRecord>& out, std::string& error);

class ReplayPort : public PortService {
 public:
  explicit ReplayPort(std::vector<LineRecord> records);

  PortStatus Init(int16_t port, uint8_t params) override;
  PortStatus Send(int16_t port, uint8_t byte) override;
  ReceiveAttempt Receive(int16_t port) override;

  // True when every byte of the trace has been sent or received.
  bool AtEnd();
  // The first place where the program left the trace, or empty.  After it the
  // replay stops: every receive fails, sends are not checked.
  std::string problem;
  int16_t wiredPort = 0;  // the other port has nothing attached
  uint8_t failByte = 0;
  int failedAttempts = 0;

 private:
  // Passes over events and lost bytes; the next record that matters, or null.
  const LineRecord* Next();
  std::string Where() const;

  std::vector<LineRecord> records_;
  size_t next_ = 0;
};

}  // namespace dz::test
