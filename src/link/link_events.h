// What the link tells while one of its operations runs, for whoever shows it:
// the operations themselves write nothing on the console.  Each event is
// plain data; the default of every one is to ignore it.
#pragma once
#include <cstdint>
#include <string>

namespace dz {

class LinkEvents {
 public:
  virtual ~LinkEvents() = default;
  // The port could not be opened; `reason` names the device and the system's
  // reason.
  virtual void PortFailed(const std::string& reason) { (void)reason; }
  // Discarding what the line still delivered hit its limit: the line keeps
  // talking (noise, or another device on the port).
  virtual void LineNoisy() {}
  // The connect probe's reply (0 when nothing came).
  virtual void ConnectReply(uint8_t reply) { (void)reply; }
  // The download's record count has come.
  virtual void CountAnnounced(uint16_t count) { (void)count; }
  // Record `number` (from 1) of the download is about to be received, and has
  // been received whole.
  virtual void RecordStarting(int number) { (void)number; }
  virtual void RecordReceived(int number) { (void)number; }
};

}  // namespace dz
