// The program-wide state: one Program holds the services it runs on and a
// small struct of state for each subsystem.  Operations are free functions
// that take the Program.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/memory_map.h"
#include "data/summary_values.h"
#include "output/text_channel.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/port_service.h"
#include "platform/tone.h"
#include "settings/settings.h"

namespace dz {

class GraphicsLibrary;
class LinkEvents;
class PortDirectory;

// The machine the program runs on.  Owned by main (or a test), not by Program.
struct Services {
  PortService& port;
  Console& console;
  Keyboard& keyboard;
  Clock& clock;
  Tone& tone;
  TextOutputs& outputs;                 // files, printer devices and print commands
  GraphicsLibrary* graphics = nullptr;  // null: no graphics driver at all
  const Settings& settings;
  // Ends the process at once (terminal restored); tests replace it.
  void (*endProgram)(int code) = nullptr;
  // Command line arguments after the program name.
  int argCount = 0;
  char** argText = nullptr;
  // The serial ports of the machine, for the hint when a port fails; null:
  // no hint.
  PortDirectory* ports = nullptr;
  // Told what the link's operations do while they run (progress, a noisy
  // line); null: nobody.  The program's run installs the operator's lines.
  LinkEvents* linkEvents = nullptr;
};

// Serial line and instrument connection.
struct LinkState {
  int16_t ComPort = 0;         // 0 = COM1, 1 = COM2
  bool AbortFlag = false;      // a receive was ended by a key press
  bool ReplyCutShort = false;  // such a receive left a reply unfinished on the line
  bool SafeModeActive = false;
  bool SafeModeAllowed = true;
  bool Connected = false;
  uint8_t ConnectReply = 0;
  std::string SafeModeTag;  // "/S" while connected in safe mode
  uint8_t FirmwareVersion = 0;
  // The last version read agreed with a read of it in a row; false: it is
  // the last of reads that never agreed, fit for no file.
  bool VersionSettled = true;
  int16_t LocalSum = 0;  // sums of the last transfer
  int16_t RemoteSum = 0;
  std::string LastPortError;  // reason the port could not be opened, if any
};

// What the program holds of the instrument's memories.
struct InstrumentData {
  EeImage Image{};  // EeImage
  // Image holds a configuration read whose sums agreed, from the instrument
  // of this connection (the operator's edits since then count as intended):
  // only such an image may go back as the high half in a dose reset.
  bool ImageChecked = false;
  // The event log of the instrument of this connection was downloaded whole
  // ("transfer ok") since the connect: a dose reset then destroys no record
  // the program has not received.
  bool LogDownloaded = false;
  // That downloaded log has been saved in a data file (H) since the download.
  bool LogSaved = false;
  // The last download ended before its last record (a key, a silent line, a
  // wrong sum): the log holds only its first records.
  bool LogCutShort = false;
  // The summary's live values, read and verified on this connection
  // (SummaryValuesOfConnection): every summary of the connection shows this
  // one reading.  A connect, a disconnect and a RAM write to one of them (the
  // dose reset) let it go.
  bool SummaryHeld = false;
  SummaryValues Summary;
  EeImage Spare{};  // EeSpare
  EventLog Log{};   // EventLog, records 1..4064
  int16_t EventCount = 0;
  StartTime Start{};  // StartTime
  std::string SourceLabelText;
};

// Shell: the choices of the command line.
struct ShellState {
  int16_t ResolutionMode = 3;
};

// What the summary is written for: its unit words and the screen-only lines
// differ.  The values are those the program always used (0, 1, 2).
enum class ReportHeader : int { DataFile = 0, DoseReport = 1, Screen = 2 };

// Report writers: the channel and what the summary writes for.
struct ReportState {
  ReportHeader HeaderMode = ReportHeader::DataFile;  // the data file and hex dump: DataFile
  std::string FileName;
  // The instrument's live values as the last summary showed them.
  SummaryValues LastValues;
  // Where the dated saves moved older files aside, as the console said it
  // ("prijasnja datoteka ... sacuvana je kao NAME.~N~"); the caller clears it.
  std::vector<std::string> KeptOlder;
  // The bytes of the data file last saved whole, as they went to the disk
  // (the station files the read-out from them); empty when that save failed.
  std::string LastDataFile;
};

struct GraphicsState {
  int16_t GraphDriver = 0;
  int16_t GraphMode = 3;
  uint16_t MaxX = 0;
  uint16_t MaxY = 0;
};

struct Program {
  explicit Program(Services s) : svc(s), ReportFile(s.console, s.settings, s.outputs) {}

  Services svc;
  LinkState link;
  InstrumentData data;
  ShellState shell;
  ReportState reports;
  GraphicsState graphics;
  DateTime ClockNow;
  TextChannel ReportFile;

  Console& console() { return svc.console; }
};

}  // namespace dz
