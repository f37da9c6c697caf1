/*
 * Holds text back until CR LF completes a line, so what a lone CR overwrites is dropped; a
 * terminal gets the text unchanged.
 */
#include "station/plain_console.h"

namespace dz {

void PlainConsole::Write(std::string_view text) {
  if (muted_) return;
  if (inPlace_) {
    out_.Write(text);
    return;
  }
  for (const char c : text) {
    // The CR and its LF may come in separate calls; "1\r2\r\n" writes only "2".
    if (carriageReturn_) {
      carriageReturn_ = false;
      if (c == '\n') {
        const size_t end = line_.find_last_not_of(' ');
        line_.resize(end == std::string::npos ? 0 : end + 1);
        out_.Write(line_ + "\r\n");
        line_.clear();
        continue;
      }
      line_.clear();  // progress written over itself: only its last state would show
    }
    if (c == '\r') {
      carriageReturn_ = true;
    } else {
      line_ += c;
    }
  }
}

void PlainConsole::SetTextAttribute(int attr) {
  if (!muted_) out_.SetTextAttribute(attr);
}

}  // namespace dz
