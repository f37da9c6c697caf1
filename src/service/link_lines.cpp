/*
 * Runs the link operations for the operator and puts their results into words. OperatorLinkLines
 * writes what happens while an operation is under way; the functions below it call the driver
 * function of the same purpose, wait for its result and write the closing lines. Connection and
 * download results have writers of their own, so a caller that has already run the driver can use
 * them without repeating the operation. The download tone is shared between the two halves:
 * RecordStarting turns it on and WriteDownloadEnd turns it off.
 */
#include "service/link_lines.h"

#include "link/commands.h"
#include "link/event_download.h"
#include "link/transfers.h"
#include "ports/serial_port_listing.h"
#include "reports/report_texts.h"
#include "service/service_texts.h"
#include "text/format.h"

namespace dz {
namespace {

constexpr int kToneBaseHz = 300;  // the pitch rises by 1 Hz a record

// Takes one whole key: an extended key is a 0 followed by its scan code, and
// both go, so the scan code does not turn up later as a key of its own.
void DiscardKey(Program& p) {
  if (p.svc.keyboard.WaitKey() == 0) p.svc.keyboard.WaitKey();
}

void WriteEndLine(Program& p, const char* text) {
  p.console().SetTextAttribute(kTextNormal);
  p.console().WriteLine();
  p.console().WriteLine(text);
}

}  // namespace

void WriteBlockRead(Program& p, const BlockRead& r) {
  Console& con = p.console();
  // The sums are written only when all the data came; the outcome line follows in either case.
  if (r.dataComplete) {
    con.WriteLine(service_texts::kSum1 + FormatInt(r.localSum) + service_texts::kSum2 +
                  FormatInt(r.remoteSum));
  }
  if (r.outcome == LinkOutcome::Ok) {
    con.WriteLine(service_texts::kTransferOk);
  } else if (r.outcome == LinkOutcome::WrongSum) {
    con.WriteLine(service_texts::kWrongChecksum);
  } else {
    // Every outcome other than Ok and WrongSum ends here.
    con.WriteLine(report_texts::kTransferAborted);
  }
}

namespace {

// True when the write is a success; the error line only when `reported`.
bool WriteBlockWrite(Program& p, const BlockWrite& w, bool reported) {
  Console& con = p.console();
  con.SetTextAttribute(kTextNormal);
  con.WriteLine(service_texts::kChecksumSent + FormatInt(w.localSum));
  con.WriteLine(service_texts::kEepromChecksum + FormatInt(w.remoteSum));
  // An aborted write gets this line and, when reported, the error line as well. The sums above are
  // written even then, but they prove nothing about the write.
  if (w.outcome == LinkOutcome::Aborted) con.WriteLine(report_texts::kTransferAborted);
  if (w.outcome == LinkOutcome::Ok) return true;
  if (reported) con.WriteErrorLine(service_texts::kTransferError);
  return false;
}

// The driver function is passed in, so both block reads share the same steps. The colour is set
// before the read because link events may write to the console during it.
BlockRead ReadBlockShown(Program& p, BlockRead (*read)(Program&)) {
  p.console().SetTextAttribute(kTextNormal);
  const BlockRead r = read(p);
  WriteBlockRead(p, r);
  return r;
}

}  // namespace

void OperatorLinkLines::PortFailed(const std::string& reason) {
  p_.console().SetTextAttribute(kTextNormal);
  p_.console().WriteLine(reason);
  WritePortChoice(p_);
}

void OperatorLinkLines::LineNoisy() {
  p_.console().WriteErrorLine(service_texts::kNoisyLine);
}

void OperatorLinkLines::ConnectReply(uint8_t reply) {
  p_.console().SetTextAttribute(kTextNormal);
  // No line end is written, so successive replies share one row.
  p_.console().Write(FormatInt(reply) + " ");
}

void OperatorLinkLines::CountAnnounced(uint16_t count) {
  p_.console().WriteLine(service_texts::kTotal + FormatInt(count));
}

void OperatorLinkLines::RecordStarting(int number) {
  // The pitch follows the record number: record 25 sounds at 325 Hz. Nothing here stops the tone,
  // so a download has to finish through WriteDownloadEnd.
  p_.svc.tone.On(kToneBaseHz + number);
}

void OperatorLinkLines::RecordReceived(int number) {
  // The progress line keeps the number of whole records.
  p_.console().Write("\r  " + FormatInt(number));
}

void WritePortChoice(Program& p) {
  // The port directory may be null, and callers rely on this test instead of making their own.
  if (!p.svc.ports) return;
  p.console().WriteLine(PortChoiceLine(p.svc.ports->List(), p.link.ComPort));
}

void WriteConnection(Program& p, const Connection& c) {
  if (c.outcome == LinkOutcome::Ok) {
    p.console().WriteLine(service_texts::kConnected + FormatInt(c.reply) + p.link.SafeModeTag);
    return;
  }
  p.console().WriteLine(service_texts::kNoConnection);
  WritePortChoice(p);
}

void Connect(Program& p) {
  const Connection c = driver::Connect(p);
  // No instrument, or one that does not accept: the operator's key ends the
  // attempt (after no reply at all that key is already waiting).
  if (c.outcome != LinkOutcome::Ok) DiscardKey(p);
  // On a failed attempt this comes after DiscardKey, so the "no connection" line does not appear
  // until the operator has pressed a key.
  WriteConnection(p, c);
}

void Disconnect(Program& p) {
  driver::Disconnect(p);
  WriteEndLine(p, service_texts::kDisconnected);
}

void RestartInstrument(Program& p) {
  driver::RestartInstrument(p);
  WriteEndLine(p, service_texts::kReset);
}

void ShowVersion(Program& p) {
  p.console().SetTextAttribute(kTextNormal);
  p.console().WriteLine();
  // The version is read before the text is put together, so the label and the number appear
  // together once ReadVersion returns.
  p.console().WriteLine(service_texts::kFirmwareVersion + FormatInt(ReadVersion(p)));
}

void FillFF(Program& p) {
  // A successful fill writes nothing here; only a refusal is shown.
  if (!driver::FillFF(p)) p.console().WriteLine("?\?!?!?");  // written so it is no trigraph
}

void ReadEeImage(Program& p) {
  ReadBlockShown(p, driver::ReadEeImage);
}

void ReadEeSpare(Program& p) {
  ReadBlockShown(p, driver::ReadEeSpare);
}

void WriteEeLow(Program& p) {
  WriteBlockWrite(p, driver::WriteEeLow(p), true);
}

void WriteEeHigh(Program& p) {
  WriteBlockWrite(p, driver::WriteEeHigh(p), true);
}

bool WriteEeHighUnreported(Program& p) {
  // Passing false drops only the error line; both sums and the aborted line are still written.
  return WriteBlockWrite(p, driver::WriteEeHigh(p), false);
}

void WriteEeSpare(Program& p) {
  WriteBlockWrite(p, driver::WriteEeSpare(p), true);
}

void LoadEvents(Program& p) {
  WriteDownloadEnd(p, driver::LoadEvents(p));
}

void WriteDownloadEnd(Program& p, const EventDownload& d) {
  Console& con = p.console();
  // With all records in, the cursor goes back to the start of the progress row and the result is
  // written over the number. An aborted download starts a new row first, which leaves the last
  // number readable.
  if (d.recordsComplete) con.Write("\r");
  if (d.outcome == LinkOutcome::Aborted) {
    con.WriteLine();
    con.WriteErrorLine(report_texts::kTransferAborted);
    // This branch returns early and skips the Off at the end, so it needs its own.
    p.svc.tone.Off();
    return;
  }
  if (d.outcome == LinkOutcome::Ok) {
    con.SetTextAttribute(kTextNormal);
    con.WriteLine(service_texts::kTransferOkIndented);
  } else {
    con.WriteErrorLine(service_texts::kWrongChecksumIndented);
    // A noisy line is mentioned only beneath a wrong checksum, as a possible cause; after a good
    // sum the flag is not looked at.
    if (d.lineNoisyAfterSum) con.WriteErrorLine(service_texts::kNoisyLine);
  }
  // Tested apart from the checksum: records beyond the room are reported after a good and after a
  // wrong sum, but not after an abort, which has already returned.
  if (d.overRoom()) {
    con.WriteErrorLine(service_texts::kKeptOnlyFirst + FormatInt(kMaxEventRecords) +
                       service_texts::kRecordsOf + FormatInt(d.announced));
  }
  p.svc.tone.Off();
}

}  // namespace dz
