#include "link/event_download.h"

#include "link/link_events.h"
#include "link/port_access.h"
#include "link/summary_read.h"

namespace dz::driver {
namespace {

constexpr uint8_t kLoadEvents = 'l';
// Configuration byte 42 exactly 0x80: the count comes from the stored pointer.
constexpr uint8_t kCountFromPointer = 0x80;
// The longest reply there is, a full event log with its count, sum and
// trailer (32,518 bytes), on the line at 9600 baud, with some room.
constexpr int kLongestReplyMs = 40000;

// One byte of the download; false when a key ended the wait.
bool Receive(Program& p, const AbortScope& watch, uint8_t& b) {
  b = ReceiveByte(p);
  return !watch.Aborted();
}

EventDownload& Aborted(Program& p, EventDownload& d, int kept) {
  d.outcome = LinkOutcome::Aborted;
  p.data.LogCutShort = true;
  d.kept = kept;
  p.data.EventCount = static_cast<int16_t>(kept);
  return d;
}

// The instrument keeps counting while the operator works: records written
// after the connection's summary was read came down with the log.  That
// reading is then older than the records and would head their file with a
// smaller count, and a smaller total than the last record's own, so it is
// read again for the file.
void ForgetAReadingOlderThanTheLog(Program& p, int kept) {
  if (!p.data.SummaryHeld) return;
  const SummaryValues& held = p.data.Summary;
  if (held.pointerHigh != 0 && RecordCountFromPointer(held.pointerHigh, held.pointerLow) < kept) {
    ForgetSummaryValues(p);
  }
}

}  // namespace

EventDownload LoadEvents(Program& p) {
  LinkEvents* events = p.svc.linkEvents;
  EventDownload d;
  // A key ends the download where it stands: every further wait on a silent
  // line would last a whole receive time-out.
  const AbortScope watch(p);
  p.data.LogDownloaded = false;  // until this download proves whole
  p.data.LogSaved = false;       // these records are in no file yet
  p.data.LogCutShort = false;
  uint16_t sum = 0;
  p.link.LocalSum = 0;
  BeginCommand(p);
  // A receive ends at a key only when the line falls silent.  A line that
  // keeps talking (noise, another device, a count made of noise) would hold
  // the operator for minutes, so a key pressed during the download also ends
  // it after the record in hand; a key that was waiting before the command
  // went out does not.
  const bool keyBefore = p.svc.keyboard.KeyWaiting();
  SendByte(p, kLoadEvents);
  uint8_t high = 0, low = 0;
  if (!Receive(p, watch, high) || !Receive(p, watch, low)) return Aborted(p, d, 0);
  // The count is unsigned 16 bits: the framing follows what the instrument
  // announces, whatever its top bit.
  uint16_t count = static_cast<uint16_t>(high << 8 | low);
  if (p.data.Image[ee::kFlags] == kCountFromPointer) count = StoredRecordCount(p.data.Image);
  d.countReceived = true;
  d.announced = count;
  if (events) events->CountAnnounced(count);

  // Records beyond the room of EventLog are still read and summed, so the sum
  // and the trailer are taken where the instrument sends them.
  const int kept = count < kMaxEventRecords ? count : kMaxEventRecords;
  for (int i = 1; i <= count; ++i) {
    if (events) events->RecordStarting(i);
    EventRecord record;
    for (int j = 0; j < kRecordSize; ++j) {
      if (!Receive(p, watch, record.bytes[j])) {
        // A partly received record is not kept, nor is any beyond the room.
        d.localSum = p.link.LocalSum;
        return Aborted(p, d, i - 1 < kept ? i - 1 : kept);
      }
      sum = static_cast<uint16_t>(sum + record.bytes[j]);
    }
    p.link.LocalSum = static_cast<int16_t>(sum);
    if (i <= kept) p.data.Log.At(i) = record;
    if (events) events->RecordReceived(i);
    if (!keyBefore && p.svc.keyboard.KeyWaiting()) {
      p.link.AbortFlag = true;
      p.link.ReplyCutShort = true;  // the rest of the reply is still coming
      d.localSum = p.link.LocalSum;
      return Aborted(p, d, i < kept ? i : kept);
    }
  }
  d.recordsComplete = true;
  d.localSum = p.link.LocalSum;
  uint8_t sumLow = 0, sumHigh = 0;
  if (!Receive(p, watch, sumLow) || !Receive(p, watch, sumHigh)) return Aborted(p, d, kept);
  p.link.RemoteSum = static_cast<int16_t>(sumLow | sumHigh << 8);
  d.remoteSum = p.link.RemoteSum;
  SkipTwo(p);
  d.kept = kept;
  p.data.EventCount = static_cast<int16_t>(kept);
  if (p.link.LocalSum == p.link.RemoteSum) {
    d.outcome = LinkOutcome::Ok;
    p.data.LogDownloaded = count <= kMaxEventRecords;
    ForgetAReadingOlderThanTheLog(p, kept);
  } else {
    d.outcome = LinkOutcome::WrongSum;
    p.data.LogCutShort = true;
    // A changed count byte frames the reply wrongly: whatever is left of it
    // would be taken as the answers to the next commands (the summary's dose).
    // It may be most of the event log, more than a noisy line is given.
    d.lineNoisyAfterSum = DrainLine(p, kLongestReplyMs);
  }
  return d;
}

}  // namespace dz::driver
