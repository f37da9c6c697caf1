#include "line_drop.h"

#include <algorithm>
#include <cstdio>

#include "line_pacing.h"

namespace dz::sim {
namespace {

// Bytes sent before a hang-up get this long to be read before the line drops.
constexpr int64_t kHangupLingerNs = 200 * kMs;
constexpr int64_t kReopenDelayNs = 1000 * kMs;

}  // namespace

void LineDrop::HangUpSoon(int64_t now) {
  hangupAt_ = now + kHangupLingerNs;
}

bool LineDrop::CloseIfDue(int64_t now) {
  if (hangupAt_ < 0 || now < hangupAt_) return false;
  hangupAt_ = -1;
  device_.Close();
  reopenAt_ = now + kReopenDelayNs;
  log_.Note("hang-up");
  if (!linkPath_.empty()) RemoveLink(linkPath_, device_.Path());
  return true;
}

bool LineDrop::ReopenIfDue(int64_t now) {
  if (device_.IsOpen() || reopenAt_ < 0 || now < reopenAt_) return true;
  std::string error;
  if (!device_.Open(error)) {
    std::fprintf(stderr, "dozimetar-sim: %s\n", error.c_str());
    return false;
  }
  reopenAt_ = -1;
  // The link first: whoever reads the new path may open the link at once.
  if (!linkPath_.empty() && !PointLink(linkPath_, device_.Path(), error)) {
    std::fprintf(stderr, "dozimetar-sim: %s\n", error.c_str());
  }
  std::printf("%s\n", device_.Path().c_str());
  std::fflush(stdout);
  log_.Note("device " + device_.Path());
  return true;
}

int64_t LineDrop::NextDue(int64_t wake) const {
  if (reopenAt_ >= 0) wake = std::min(wake, reopenAt_);
  if (hangupAt_ >= 0) wake = std::min(wake, hangupAt_);
  return wake;
}

}  // namespace dz::sim
