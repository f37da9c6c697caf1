// The operator's lines of the link: what is shown while the link works (the
// port's failure, a noisy line, the download's count and progress and its
// rising tone), and each link operation as the menus run it, with its result
// written the way the operator has always read it.
#pragma once
#include <cstdint>
#include <string>

#include "link/commands.h"
#include "link/event_download.h"
#include "link/link_events.h"
#include "link/transfers.h"
#include "program.h"

namespace dz {

// The events of the link on the console (and the download's tone).
class OperatorLinkLines : public LinkEvents {
 public:
  explicit OperatorLinkLines(Program& p) : p_(p) {}
  void PortFailed(const std::string& reason) override;
  void LineNoisy() override;
  void ConnectReply(uint8_t reply) override;
  void CountAnnounced(uint16_t count) override;
  void RecordStarting(int number) override;
  void RecordReceived(int number) override;

 private:
  Program& p_;
};

// The ports of the machine and how to choose one, on one line (nothing when
// the platform lists no ports).
void WritePortChoice(Program& p);

// The connect handshake: "connected N" (with "/S" in safe mode), or, after
// one key (waited for if none is there), "no connection" and the ports.
void Connect(Program& p);
// The lines of a connect handshake that has been made (no key is read).
void WriteConnection(Program& p, const Connection& c);
// "disconnected" and "reset" after the instrument's commands.
void Disconnect(Program& p);
void RestartInstrument(Program& p);
// "  Firmware verzija N".
void ShowVersion(Program& p);
// The fill, or "?!?!?" where the configuration allows none.
void FillFF(Program& p);

// Block reads: "csum1=A csum2=B" and "transfer ok", "wrong chksum" or
// "transfer aborted".
void ReadEeImage(Program& p);
void ReadEeSpare(Program& p);
// The lines of a block read that has been made.
void WriteBlockRead(Program& p, const BlockRead& r);
// Block writes: the two sums, "transfer aborted" when a key ended the sum
// wait, and "  Greska u prijenosu" for every write that is no success.
void WriteEeLow(Program& p);
void WriteEeHigh(Program& p);
void WriteEeSpare(Program& p);
// WriteEeHigh without the error line, for the dose reset, which says the
// outcome itself.  True when the instrument's sum agreed.
bool WriteEeHighUnreported(Program& p);

// The event log download: "transfer ok", "  wrong chksum" or "transfer
// aborted", and a line when records beyond the room were not kept.  The
// speaker is silent afterwards in every case.
void LoadEvents(Program& p);
// The lines after a download that has been made (the tone is turned off).
void WriteDownloadEnd(Program& p, const EventDownload& d);

}  // namespace dz
