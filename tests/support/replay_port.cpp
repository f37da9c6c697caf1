/*
 * Reads trace text into records, then replays them through one cursor, `next_`, that Send and
 * Receive share. Both look at the record under the cursor through Next and step past it only when
 * it answers the call. A wrong send therefore leaves the cursor on the record that `problem`
 * reports.
 */
#include "support/replay_port.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace dz::test {

bool ReadTrace(const std::string& path, std::vector<LineRecord>& out, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  out.clear();
  for (std::string line; std::getline(in, line);) {
    LineRecord r;
    if (ParseLineRecord(line, r)) out.push_back(r);
  }
  return true;
}

ReplayPort::ReplayPort(std::vector<LineRecord> records) : records_(std::move(records)) {}

PortStatus ReplayPort::Init(int16_t, uint8_t) {
  return {};
}

const LineRecord* ReplayPort::Next() {
  while (next_ < records_.size()) {
    const LineRecord& r = records_[next_];
    // The program never got a dropped byte, so handing it out would put the replay out of step. A
    // sent record is returned whatever its note says.
    const bool lost = r.kind == LineRecord::Kind::kReceived && r.note == "dropped";
    if (r.kind != LineRecord::Kind::kEvent && !lost) return &r;
    ++next_;
  }
  return nullptr;
}

std::string ReplayPort::Where() const {
  // Counted from one among the parsed records, not the file's lines: `next_` = 4 gives "record 5".
  return "record " + std::to_string(next_ + 1);
}

PortStatus ReplayPort::Send(int16_t port, uint8_t byte) {
  if (port != wiredPort) return {0x80, "nothing attached"};
  // Keeps the first departure from being overwritten by those that follow from it.
  if (!problem.empty()) return {};
  const LineRecord* r = Next();
  char sent[4];
  std::snprintf(sent, sizeof sent, "%02X", byte);
  if (!r) {
    problem = std::string("sent ") + sent + " after the end of the trace";
  } else if (r->kind != LineRecord::Kind::kSent || r->byte != byte) {
    problem = std::string("sent ") + sent + " where the trace has " + FormatLineRecord(*r) + " (" +
              Where() + ")";
  } else {
    ++next_;
  }
  return {};
}

ReceiveAttempt ReplayPort::Receive(int16_t port) {
  const LineRecord* r = port == wiredPort && problem.empty() ? Next() : nullptr;
  if (!r || r->kind != LineRecord::Kind::kReceived) {
    ++failedAttempts;
    return {0x80, failByte};
  }
  ++next_;
  return {0, r->byte};
}

bool ReplayPort::AtEnd() {
  return Next() == nullptr;
}

}  // namespace dz::test
