#include "unattended_entry.h"

#include <cstdio>

#include "export/register/backend_registry.h"
#include "export/register/data_file_import.h"
#include "platform/line_log.h"
#include "station/station_texts.h"

namespace dz {
namespace {

// The archive of --archive: each import opens it, imports the data file and
// closes it, through the register's import (the exporter's too).
class ExporterArchive : public ReadOutArchive {
 public:
  // `keepWaiting` is asked while another import holds the archive: ESC
  // gives that wait up, as it ends every other wait of the station.
  ExporterArchive(std::string path, bool networkAllowed, Console& console,
                  std::function<bool()> keepWaiting)
      : path_(std::move(path)),
        networkAllowed_(networkAllowed),
        console_(console),
        keepWaiting_(std::move(keepWaiting)) {}
  bool Prepare(std::string& why) override {
    return kex::PrepareArchive(path_, Waiting(), why, networkAllowed_, keepWaiting_);
  }
  bool Import(const SavedDataFile& saved, std::string& why, ArchiveFiling& filed) override {
    kex::WearerFigures figures;
    if (!kex::ImportDataFile(path_, {saved.name, saved.bytes, saved.factorC}, Waiting(), why,
                             &filed.warnings, &figures, networkAllowed_, keepWaiting_))
      return false;
    filed.figuresKnown = figures.known;
    filed.monthUsv = figures.monthUsv;
    filed.yearUsv = figures.yearUsv;
    filed.lowerBound = figures.lowerBound;
    return true;
  }

 private:
  // Said once when another import holds the archive for more than a second.
  std::function<void()> Waiting() {
    return [this] { console_.WriteLine(station_texts::kWaitingForArchive); };
  }
  std::string path_;
  bool networkAllowed_;
  Console& console_;
  std::function<bool()> keepWaiting_;
};

}  // namespace

void HidePasswordArguments(int argCount, char** args) {
  const std::string warning(kex::HideArchivePasswords(argCount, args));
  if (!warning.empty()) std::fprintf(stderr, "dozimetar: warning: %s\n", warning.c_str());
}

int RunUnattended(const UnattendedRequest& r, const UnattendedMachine& m) {
  PlainConsole console(m.console, m.consoleIsTerminal);
  UnattendedLine line(m.port, m.keys, m.clock);
  Program p(Services{line, console, line, m.clock, m.tone, m.outputs, nullptr, m.settings,
                     m.endProgram, m.argCount, m.argText, m.ports});
  ExporterArchive archive(r.archive, r.networkArchiveAllowed, console,
                          [&line] { return !line.PollEsc(); });
  const FilingSetup filing{r.archive.empty() ? nullptr : &archive, r.levels, r.resetPercent};
  if (r.mode == UnattendedRequest::Mode::ReadOut) return RunReadOutCommand(p, line, r, filing);
  StationSetup setup{filing, m.log};
  return RunStationCommand(p, line, console, setup, r);
}

}  // namespace dz
