// ReportFile: the one text output channel of the report writers.  "CON" is the
// screen, "LPT1"/"LPT2" the printers of the settings, anything else a file in
// the working directory.  A file is written beside its final name and renamed
// over it only when every write succeeded, so a failure never destroys the
// file that stood there before.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace dz {

struct Settings;

class TextChannel {
 public:
  TextChannel(Console& console, const Settings& settings);
  ~TextChannel();
  TextChannel(const TextChannel&) = delete;
  TextChannel& operator=(const TextChannel&) = delete;

  // Opens on a name; on failure the reason is written on the console and
  // false returned (writes are then dropped and Close reports failure).
  bool Open(std::string_view name);
  void Write(std::string_view text);
  void WriteLine(std::string_view text = {});
  // Bytes that come from the instrument (the user name): on the screen they
  // are shown as UTF-8 text with control bytes replaced; files and printers
  // receive them as they are.
  void WriteInstrumentText(std::string_view raw);
  // Finishes the channel; true when everything written reached its place.
  // A failure is written on the console with the name and the reason.
  bool Close();

  bool IsOpen() const;
  bool Failed() const;  // a write or the open failed since Open
  bool IsConsole() const;
  const std::string& Name() const { return name_; }

  struct Sink;

 private:
  void Fail(const std::string& reason);

  Console& console_;
  const Settings& settings_;
  std::string name_;
  std::unique_ptr<Sink> sink_;
  bool failed_ = false;
  bool reported_ = false;
};

}  // namespace dz
