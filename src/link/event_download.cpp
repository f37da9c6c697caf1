#include "link/event_download.h"

#include "link/port_access.h"
#include "platform/format.h"

namespace dz {
namespace {

constexpr uint8_t kLoadEvents = 'l';
constexpr int kToneBaseHz = 300;  // the pitch rises by 1 Hz a record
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

void ReportAbort(Program& p, int kept) {
  Console& con = p.console();
  p.data.EventCount = static_cast<int16_t>(kept);
  con.WriteLine();  // the progress line keeps the number of whole records
  con.WriteErrorLine("transfer aborted");
  p.svc.tone.Off();
}

}  // namespace

void LoadEvents(Program& p) {
  Console& con = p.console();
  // A key ends the download where it stands: every further wait on a silent
  // line would last a whole receive time-out.
  const AbortScope watch(p);
  p.data.LogDownloaded = false;  // until this download proves whole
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
  if (!Receive(p, watch, high) || !Receive(p, watch, low)) {
    ReportAbort(p, 0);
    return;
  }
  // The count is unsigned 16 bits: the framing follows what the instrument
  // announces, whatever its top bit.
  uint16_t count = static_cast<uint16_t>(high << 8 | low);
  if (p.data.Image[ee::kFlags] == kCountFromPointer) count = StoredRecordCount(p.data.Image);
  con.WriteLine("UKUPNO: " + FormatInt(count));

  // Records beyond the room of EventLog are still read and summed, so the sum
  // and the trailer are taken where the instrument sends them.
  const int kept = count < kMaxEventRecords ? count : kMaxEventRecords;
  for (int i = 1; i <= count; ++i) {
    p.svc.tone.On(kToneBaseHz + i);
    EventRecord record;
    for (int j = 0; j < kRecordSize; ++j) {
      if (!Receive(p, watch, record.bytes[j])) {
        // A partly received record is not kept, nor is any beyond the room.
        ReportAbort(p, i - 1 < kept ? i - 1 : kept);
        return;
      }
      sum = static_cast<uint16_t>(sum + record.bytes[j]);
    }
    p.link.LocalSum = static_cast<int16_t>(sum);
    if (i <= kept) p.data.Log.At(i) = record;
    con.Write("\r  " + FormatInt(i));
    if (!keyBefore && p.svc.keyboard.KeyWaiting()) {
      p.link.AbortFlag = true;
      p.link.ReplyCutShort = true;  // the rest of the reply is still coming
      ReportAbort(p, i < kept ? i : kept);
      return;
    }
  }
  con.Write("\r");
  uint8_t sumLow = 0, sumHigh = 0;
  if (!Receive(p, watch, sumLow) || !Receive(p, watch, sumHigh)) {
    ReportAbort(p, kept);
    return;
  }
  p.link.RemoteSum = static_cast<int16_t>(sumLow | sumHigh << 8);
  SkipTwo(p);
  p.data.EventCount = static_cast<int16_t>(kept);
  if (p.link.LocalSum == p.link.RemoteSum) {
    con.SetTextAttribute(kTextNormal);
    con.WriteLine("  transfer ok");
    p.data.LogDownloaded = count <= kMaxEventRecords;
  } else {
    con.WriteErrorLine("  wrong chksum");
    // A changed count byte frames the reply wrongly: whatever is left of it
    // would be taken as the answers to the next commands (the summary's dose).
    // It may be most of the event log, more than a noisy line is given.
    FlushInput(p, kLongestReplyMs);
  }
  if (count > kMaxEventRecords) {
    con.WriteErrorLine("  zadrzano samo prvih " + FormatInt(kMaxEventRecords) + " zapisa od " +
                       FormatInt(count));
  }
  p.svc.tone.Off();
}

}  // namespace dz
