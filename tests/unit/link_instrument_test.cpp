// The link against the in-process instrument: handshake, block transfers and
// the event download as both ends see them on the line.
#include <gtest/gtest.h>

#include <cstdio>

#include "link/commands.h"
#include "link/event_download.h"
#include "link/transfers.h"
#include "service/link_lines.h"
#include "support/fakes.h"
#include "support/sim_port.h"

namespace dz {
namespace {

// The line as "> 00 < 61 ..." ('>' from the program, '<' from the instrument).
std::string Line(const test::SimPort& port, size_t from = 0) {
  // `from` leaves out the traffic before the command under test. The first byte takes four
  // characters and each later one five, so n bytes make 5n - 1; the offsets in the firmware test
  // are built on this.
  std::string s;
  for (size_t i = from; i < port.trace.size(); ++i) {
    char text[8];
    std::snprintf(text, sizeof text, "%s%c %02X", s.empty() ? "" : " ",
                  port.trace[i].toInstrument ? '>' : '<', port.trace[i].byte);
    s += text;
  }
  return s;
}

class Instrument : public ::testing::Test {
 protected:
  sim::InstrumentState& Memory() { return port.instrument.Memory(); }
  // Fills the event memory with `count` distinct records.
  void HoldRecords(int count) {
    for (int i = 0; i < count * kRecordSize; ++i) {
      // 13 * i alone repeats every 256 bytes, that is every 32 records; i / 251 shifts it on, so
      // byte 256 holds 1 where byte 0 holds 0.
      Memory().events[i] = static_cast<uint8_t>(i * 13 + i / 251);
    }
    sim::SetEventPointer(Memory(), static_cast<uint16_t>(0x0100 + count * kRecordSize));
  }
  // The lambda keeps the pointer, not a copy of the text, so pass a literal or something that
  // outlives the test's receives.
  void KeyWhenSilent(const char* key = "x") {
    port.onIdle = [this, key] {
      if (t.keyboard.keys.empty()) t.keyboard.Type(key);
    };
  }

  test::SimPort port;
  test::TestProgram t{&port};
};

TEST_F(Instrument, ConnectInNormalMode) {
  Connect(*t);
  // The probe 00 is answered with 0x61, the 97 the console shows; 'a' then asks for the connection
  // and "ok" with CR LF accepts it.
  EXPECT_EQ(Line(port), "> 00 < 61 > 61 < 6F < 6B < 0D < 0A");
  EXPECT_EQ(t.console.text, "97 connected 97\r\n");
  EXPECT_TRUE(t->link.Connected);
}

TEST_F(Instrument, ConnectInSafeModeWaitsForEachAcknowledgement) {
  Memory().connectReply = 250;
  Connect(*t);
  // 0xFA, 250, makes the program ask with 0x21 instead of 'a' and answer each later byte with FC.
  // The FA itself is not acknowledged.
  EXPECT_EQ(Line(port), "> 00 < FA > 21 < 6F > FC < 6B > FC < 0D > FC < 0A > FC");
  EXPECT_EQ(t.console.text, "250 connected 250/S\r\n");
  // Without the permission the same instrument is connected normally.
  t->link.SafeModeAllowed = false;
  port.trace.clear();
  t.console.Clear();
  Connect(*t);
  // No FC here: the second connect also drops the acknowledging that the first one switched on.
  EXPECT_EQ(Line(port), "> 00 < FA > 61 < 6F < 6B < 0D < 0A");
  EXPECT_EQ(t.console.text, "250 connected 250\r\n");
}

TEST_F(Instrument, ConnectToAPortWithNothingOnItEndsWithTheKey) {
  t->link.ComPort = 1;  // COM2: nothing attached
  int failedAtKey = 0;
  port.onIdle = [&] {
    if (port.failed == 20) {
      t.keyboard.Type("k");
      failedAtKey = port.failed;
    }
  };
  Connect(*t);
  EXPECT_EQ(t.console.text, "0 no connection\r\n");
  EXPECT_FALSE(t->link.Connected);
  EXPECT_EQ(port.failed, failedAtKey + 1);  // after the key: one attempt for the reply to 'a'
  // Connect takes the key itself, unlike an aborted transfer, which leaves it for the menu.
  EXPECT_TRUE(t.keyboard.keys.empty());
}

TEST_F(Instrument, ReadsTheConfigurationWithItsSum) {
  Connect(*t);
  t.console.Clear();
  ReadEeImage(*t);
  const auto& config = port.instrument.State().config;
  EXPECT_TRUE(std::equal(config.begin(), config.end(), t->data.Image.begin()));
  const uint16_t sum = sim::ByteSum16(config.begin(), config.end());
  EXPECT_EQ(t.console.text, "csum1=" + std::to_string(sum) + " csum2=" + std::to_string(sum) +
                                "\r\ntransfer ok\r\n");
  // The instrument's sum is stored behind the 128 configuration bytes, low byte at 128 and high
  // byte at 129.
  EXPECT_EQ(t->data.Image[128] | t->data.Image[129] << 8, sum);
}

TEST_F(Instrument, ReadAbortedAtByteTen) {
  Connect(*t);
  ReadEeImage(*t);  // a completed read: the image and RemoteSum hold its values
  const EeImage before = t->data.Image;
  const int16_t remote = t->link.RemoteSum;
  for (int i = 0; i < kEeSize; ++i) Memory().config[i] = static_cast<uint8_t>(i + 1);
  // stallAfter counts over the port's whole life, so the bytes of the connect and the first read
  // are added to the ten of this one.
  port.stallAfter = static_cast<int64_t>(port.received.size()) + 10;
  KeyWhenSilent();
  t.console.Clear();
  ReadEeImage(*t);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(t->data.Image[i], i + 1) << i;
  // The receive that the key ended still stores its 0; the bytes after it are not touched.
  EXPECT_EQ(t->data.Image[10], 0);
  for (int i = 11; i < kEeImageSize; ++i) EXPECT_EQ(t->data.Image[i], before[i]) << i;
  EXPECT_EQ(t.console.text, "transfer aborted\r\n");
  // The ten bytes received add up to 55, but an aborted read leaves LocalSum at 0 and RemoteSum as
  // the last complete read set it.
  EXPECT_EQ(t->link.LocalSum, 0);
  EXPECT_EQ(t->link.RemoteSum, remote);
  EXPECT_EQ(t.keyboard.keys.size(), 1u);
}

TEST_F(Instrument, EachFirmwareGroupWritesAndConfirmsAsItExpects) {
  struct Case {
    uint8_t fw;
    const char* afterSum;  // the line after the instrument's two sum bytes
  };
  // The versions sit on both sides of each change of behaviour, such as 105 and 106; 110 has a
  // group of its own with neither trailer nor confirmation.
  const Case cases[] = {
      {0, " < 0D < 0A"},
      {105, " < 0D < 0A"},
      {106, " > 59 < 0D < 0A"},
      {109, " > 59 < 0D < 0A"},
      {110, ""},
      {111, " < 0D < 0A"},
      {115, " < 0D < 0A"},
      {116, " > 59 < 0D < 0A"},
      {119, " > 59 < 0D < 0A"},
      {120, " < 0D < 0A"},
      {121, " > 59 < 0D < 0A"},
      {255, " > 59 < 0D < 0A"},
  };
  for (const auto& c : cases) {
    Memory().firmware = c.fw;
    t->link.FirmwareVersion = 0;
    // Starts from the version so each case writes other bytes than the one before, and the check
    // of the memory cannot pass on old contents.
    for (int i = 0; i < 64; ++i) t->data.Image[i] = static_cast<uint8_t>(c.fw + i);
    t.console.Clear();
    const size_t from = port.trace.size();
    WriteEeLow(*t);
    const std::string line = Line(port, from);
    char version[8];
    std::snprintf(version, sizeof version, "%02X", c.fw);
    // Five bytes in 24 characters: the version request, its reply of three, and the write command.
    EXPECT_EQ(line.substr(0, 24), std::string("> 76 < ") + version + " < 0D < 0A > 77")
        << int(c.fw);
    // After those come 64 data bytes of five characters each, which puts the sum at 344; its two
    // bytes take ten more, and the rest is what the group decides.
    const size_t sumAt = 24 + 64 * 5;
    EXPECT_EQ(line.substr(sumAt + 10), c.afterSum) << int(c.fw) << ": " << line.substr(sumAt);
    for (int i = 0; i < 64; ++i) {
      ASSERT_EQ(port.instrument.State().config[i], t->data.Image[i]) << int(c.fw) << " byte " << i;
    }
    EXPECT_EQ(t.console.text.find("Greska"), std::string::npos) << int(c.fw);
    EXPECT_EQ(t->link.LocalSum, t->link.RemoteSum);
  }
}

TEST_F(Instrument, HighHalfWriteAsksForTheVersionOnceAPass) {
  for (int i = 64; i < 128; ++i) t->data.Image[i] = static_cast<uint8_t>(i);
  WriteEeHigh(*t);
  EXPECT_EQ(port.sent[0], 'v');
  EXPECT_EQ(port.sent[1], 'u');
  const size_t before = port.sent.size();
  WriteEeHigh(*t);
  EXPECT_EQ(port.sent[before], 'u');  // the version is known now
  for (int i = 64; i < 128; ++i) EXPECT_EQ(port.instrument.State().config[i], i);
}

TEST_F(Instrument, SpareAreaRoundTrip) {
  for (int i = 0; i < 64; ++i) t->data.Spare[i] = static_cast<uint8_t>(0xA0 + i);
  WriteEeSpare(*t);
  t->data.Spare.fill(0);
  ReadEeSpare(*t);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(t->data.Spare[i], 0xA0 + i);
  EXPECT_NE(t.console.text.find("transfer ok"), std::string::npos);
}

TEST_F(Instrument, DownloadsTheCountsTheInstrumentHolds) {
  Memory().config[ee::kFlags] = 0x80;  // the count comes from the stored pointer
  const int counts[] = {0, 1, 4064};
  for (int count : counts) {
    HoldRecords(count);
    ReadEeImage(*t);
    t.console.Clear();
    LoadEvents(*t);
    EXPECT_EQ(t->data.EventCount, count);
    for (int i = 0; i < count * kRecordSize; ++i) {
      // Records count from 1 in the log and bytes from 0: byte 8 of the memory is byte 0 of record
      // 2.
      ASSERT_EQ(t->data.Log.At(i / 8 + 1).bytes[i % 8], Memory().events[i]) << count << " " << i;
    }
    EXPECT_TRUE(t.console.text.starts_with("UKUPNO: " + std::to_string(count) + "\r\n"));
    EXPECT_TRUE(t.console.text.ends_with("\r  transfer ok\r\n")) << count;
    EXPECT_EQ(port.instrument.QueuedBytes(), 0u);
  }
}

TEST_F(Instrument, SafeModeDownloadOfAFullLog) {
  Memory().connectReply = 0xF8;
  Memory().config[ee::kFlags] = 0x00;  // the count the instrument sends
  HoldRecords(4064);
  Connect(*t);
  const size_t from = port.sent.size();
  LoadEvents(*t);
  EXPECT_EQ(t->data.EventCount, 4064);
  EXPECT_TRUE(t.console.text.ends_with("\r  transfer ok\r\n"));
  // One 0xFC for every byte received: count, records, sum, trailer.
  EXPECT_EQ(port.sent.size() - from, 1u + 2 + 4064 * 8 + 2 + 2);
}

TEST_F(Instrument, KeyEndsADownloadTheInstrumentStoppedInTheMiddleOf) {
  Memory().config[ee::kFlags] = 0x00;
  HoldRecords(4064);
  port.stallAfter = 2 + 2000 * 8 + 5;  // the count, 2000 records and part of the next
  // Stays -1 if no key was typed, so the comparison below fails instead of passing by chance.
  int failedAtKey = -1;
  port.onIdle = [&] {
    if (port.failed == 30) {  // the operator waits a few time-outs, then presses a key
      t.keyboard.Type("q");
      failedAtKey = port.failed;
    }
  };
  LoadEvents(*t);
  EXPECT_EQ(port.failed, failedAtKey);  // no receive attempt after the one the key came in
  EXPECT_EQ(t->data.EventCount, 2000);
  EXPECT_EQ(t->data.Log.At(2000).bytes[7], Memory().events[2000 * 8 - 1]);
  EXPECT_TRUE(t.console.text.ends_with("\r  2000\r\ntransfer aborted\r\n"));
  EXPECT_FALSE(t.tone.on);
  EXPECT_EQ(t.keyboard.keys.size(), 1u);
}

TEST_F(Instrument, VersionRamAndShortCommands) {
  Memory().firmware = 116;
  ShowVersion(*t);
  EXPECT_EQ(t.console.text, "\r\n  Firmware verzija 116\r\n");
  // The value comes first and the address second: 0x5A goes to RAM byte 0x20.
  SetRamByte(*t, 0x5A, 0x20);
  EXPECT_EQ(port.instrument.State().ram[0x20], 0x5A);
  EXPECT_EQ(GetRamByte(*t, 0x20), 0x5A);
  ClearRamByte(*t, 0x20);
  EXPECT_EQ(port.instrument.State().ram[0x20], 0);
  EeEnduranceTest(*t);
  Disconnect(*t);
  RestartInstrument(*t);
  EXPECT_EQ(port.instrument.QueuedBytes(), 0u);  // every reply read to its end
  // Everything since the start of the test: the RAM commands and the endurance test write nothing.
  EXPECT_EQ(t.console.text, "\r\n  Firmware verzija 116\r\n\r\ndisconnected\r\n\r\nreset\r\n");
}

}  // namespace
}  // namespace dz
