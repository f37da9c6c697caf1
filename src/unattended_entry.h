// The start of `--read-out` and `--station` on the machine's services, shared
// by the Linux and the Windows program: the line without an operator, the
// plain console, the station's log and the exporter's archive.
#pragma once
#include "program.h"
#include "station/unattended_command.h"

namespace dz {

class LineLog;

struct UnattendedMachine {
  PortService& port;
  Keyboard* keys;  // null for --read-out: no key is ever read
  Console& console;
  bool consoleIsTerminal;  // progress is shown in place
  Clock& clock;
  Tone& tone;
  TextOutputs& outputs;
  const Settings& settings;
  LineLog& log;
  PortDirectory* ports;
  void (*endProgram)(int code);
  int argCount;
  char** argText;
};

// A password in the arguments (a PostgreSQL --archive that holds one): out of
// the process's arguments, which every user of a Linux machine can read in
// /proc and ps, once they have been read; and one warning on standard error,
// on both systems.
void HidePasswordArguments(int argCount, char** args);

// Runs what `r` asks for; the exit code.
int RunUnattended(const UnattendedRequest& r, const UnattendedMachine& m);

}  // namespace dz
