// The program's lines on standard output for a script or a station: what the
// menus' operations write, with the progress a terminal shows in place (a
// record number overwritten after a carriage return) left out where no
// terminal shows it, trailing blanks cut, and everything held back while the
// station only asks whether an instrument is there.
#pragma once
#include <string>
#include <string_view>

#include "platform/console.h"

namespace dz {

class PlainConsole : public Console {
 public:
  // `inPlace`: the output is a terminal, which shows progress in place; the
  // text then goes on unchanged.
  PlainConsole(Console& out, bool inPlace) : out_(out), inPlace_(inPlace) {}

  // While muted nothing is written (the tries of a station that waits).
  void SetMuted(bool muted) { muted_ = muted; }

  void Write(std::string_view text) override;
  void SetTextAttribute(int attr) override;
  void RestoreTextAttribute() override { out_.RestoreTextAttribute(); }

 private:
  Console& out_;
  bool inPlace_;
  bool muted_ = false;
  std::string line_;             // the line so far, not yet written
  bool carriageReturn_ = false;  // the last byte was a CR: a line end or a line overwritten
};

}  // namespace dz
