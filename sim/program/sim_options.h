// The command line of dozimetar-sim: what instrument to build or load, how
// to serve it, which faults to put on the line.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/line_faults.h"
#include "platform/clock.h"

namespace dz::sim {

struct SimOptions {
  // The instrument, when no state file holds one yet.
  std::optional<int> firmware;
  std::optional<int> connectReply;
  std::optional<int> records;
  std::optional<DateTime> start;
  std::optional<int> dosimeter;
  std::optional<std::string> user;  // code page 852 bytes, as the instrument stores it
  // Where it lives and how it runs.
  std::string statePath;
  bool initOnly = false;
  std::string linkPath;
  std::string logPath;
  bool lineRate = false;
  double rateUsvPerHour = 0.1;
  int recordIntervalSeconds = 3600;
  double specialEveryHours = 48;
  uint64_t seed = 1;
  FaultOptions faults;
  // A program to run against the instrument; the simulator stops when it ends.
  std::vector<std::string> command;
  bool help = false;
};

// Parses argv; on a bad argument returns false with the reason in `error`.
bool ParseSimOptions(int argc, char** argv, SimOptions& out, std::string& error);
// True when an option that builds a new instrument was given.
bool HasCreationOptions(const SimOptions& o);
std::string SimHelpText();

}  // namespace dz::sim
