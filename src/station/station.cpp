#include "station/station.h"

#include <optional>

#include "link/commands.h"
#include "link/port_access.h"
#include "link/transfers.h"
#include "station/station_texts.h"
#include "text/format.h"

namespace dz {
namespace {

constexpr uint8_t kProbe = 0x00;

// One try, with nothing on the screen: the connect probe, and whether any
// byte answers it.  The probe changes nothing in the instrument; what it
// sends after the first byte is discarded.
bool InstrumentAnswers(Program& p, UnattendedLine& line, PlainConsole& console) {
  console.SetMuted(true);
  InitPort(p);
  line.Arm(kProbeSilenceMs);
  FlushInput(p);
  SendByte(p, kProbe);
  ReceiveByteNoAck(p);
  const bool answered = !line.Stopped();
  if (answered) FlushInput(p);
  p.link.AbortFlag = false;
  p.link.ReplyCutShort = false;
  console.SetMuted(false);
  return answered;
}

// The dosimeter number of the instrument on the line, with nothing on the
// screen: connect, configuration read, disconnect, which change nothing in
// it.  nullopt when no configuration came whole.
std::optional<uint16_t> NumberOnTheLine(Program& p, UnattendedLine& line, PlainConsole& console) {
  console.SetMuted(true);
  line.Arm(kProbeSilenceMs);
  std::optional<uint16_t> number;
  if (driver::Connect(p).outcome == LinkOutcome::Ok) {
    line.Arm(kTransferSilenceMs);
    if (driver::ReadEeImage(p).outcome == LinkOutcome::Ok) number = DosimeterNumber(p.data.Image);
    line.Arm(kTransferSilenceMs);
    driver::Disconnect(p);
  }
  p.link.AbortFlag = false;
  p.link.ReplyCutShort = false;
  console.SetMuted(false);
  return number;
}

// Tries about once a second until `done` says the line is as wanted; false
// when ESC was pressed meanwhile.
template <class Done>
bool TryEverySecond(Program& p, UnattendedLine& line, Done done) {
  for (;;) {
    if (line.PollEsc()) return false;
    const int64_t start = p.svc.clock.Milliseconds();
    if (done()) return !line.PollEsc();
    while (p.svc.clock.Milliseconds() - start < kStationTryEveryMs) {
      if (line.PollEsc()) return false;
      p.svc.clock.Pause(50);
    }
  }
}

bool WaitForAnInstrument(Program& p, UnattendedLine& line, PlainConsole& console) {
  return TryEverySecond(p, line, [&] { return InstrumentAnswers(p, line, console); });
}

// Until the instrument read out (`number`, when its configuration was read)
// has been taken out, or another one answers in its place (swapped with no
// pause in between: each try then reads the number); false after ESC.
bool WaitUntilTakenOut(Program& p, UnattendedLine& line, PlainConsole& console,
                       std::optional<uint16_t> number) {
  std::optional<uint16_t> other;
  const bool ok = TryEverySecond(p, line, [&] {
    if (!InstrumentAnswers(p, line, console)) return true;
    if (!number) return false;
    const std::optional<uint16_t> now = NumberOnTheLine(p, line, console);
    if (now && *now != *number) other = now;
    return other.has_value();
  });
  if (ok && other) {
    p.console().SetTextAttribute(kTextNormal);
    p.console().WriteLine(station_texts::kSwapped + FormatInt(*number) +
                          station_texts::kSwappedFor + FormatInt(*other));
  }
  return ok;
}

std::string ComName(const Program& p) {
  return "COM" + std::to_string(p.link.ComPort + 1);
}

}  // namespace

std::string StationResultLine(const ReadOutResult& r, bool withDate) {
  const DateTime& t = r.when;
  std::string line = withDate ? FormatDate(t.day, t.month, t.year) + " " : std::string();
  return line + FormatTime(t.hour, t.minute, t.second) + "  " + ReadOutSummaryLine(r) +
         FilingTail(r);
}

int RunStation(Program& p, UnattendedLine& line, PlainConsole& console, const StationSetup& s) {
  Console& con = p.console();
  // An archive that cannot take a read-out is found now, not at the first
  // dosimeter, whose files would then be saved but never filed.
  if (std::string why; s.filing.archive && !s.filing.archive->Prepare(why)) {
    con.WriteErrorLine(station_texts::kArchiveRefused + why);
    con.SetTextAttribute(kTextNormal);
    return kExitArchiveRefused;
  }
  // A port that cannot be opened is named once, with the machine's ports; the
  // tries after it say nothing, and do not list the ports every second.
  InitPort(p);
  p.svc.ports = nullptr;
  for (;;) {
    con.SetTextAttribute(kTextHighlight);
    con.WriteLine(station_texts::kWaiting + ComName(p) + station_texts::kEscEnds);
    if (!WaitForAnInstrument(p, line, console)) break;

    con.SetTextAttribute(kTextNormal);
    // The import, the levels and the reset while the instrument is still in.
    const ReadOutResult r = ReadOutInstrument(
        p, line, [&](ReadOutResult& saved) { FileReadOut(p, line, s.filing, saved); });
    const bool success =
        r.outcome == ReadOutOutcome::Saved && (!r.archiveAsked || r.archived) && !r.resetFailed;
    const bool alert = r.alert != LevelReached::None;
    const std::string result = StationResultLine(r, false);
    con.WriteLine();
    if (success && !alert) {
      con.SetTextAttribute(kTextTitle);
      con.WriteLine(result);
    } else {
      con.WriteErrorLine(result + (success ? "" : "\a"));
    }
    std::string why;
    bool logged = true;
    if (!s.log.Append(s.logName, StationResultLine(r, true) + "\r\n", why)) {
      con.WriteErrorLine(station_texts::kLogError + s.logName + station_texts::kLogNotWritten +
                         why);
      logged = false;
    }
    SoundOutcome(p, success && logged, alert);
    if (r.escPressed) break;
    // The same instrument is not read again until it has been taken out;
    // another one put in its place is read at once.
    const std::optional<uint16_t> number =
        r.identified ? std::optional<uint16_t>(r.dosimeter) : std::nullopt;
    if (!WaitUntilTakenOut(p, line, console, number)) break;
  }
  con.SetTextAttribute(kTextNormal);
  con.WriteLine();
  con.WriteLine(station_texts::kStationEnd);
  return 0;
}

}  // namespace dz
