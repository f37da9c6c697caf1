// The simulated instrument seen from the line: what it answers, byte for
// byte, to each command of the protocol.
#include <gtest/gtest.h>

#include <vector>

#include "model/default_instrument.h"
#include "model/instrument.h"

namespace dz::sim {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t CR = 0x0D, LF = 0x0A;

// A new instrument for each use; the default firmware, 126, is one that stores a written block
// only after a confirmation.
InstrumentState Fresh(uint8_t firmware = 126) {
  InstrumentSetup setup;
  setup.firmware = firmware;
  return MakeInstrument(setup);
}

// Everything the instrument sends now, acknowledging each byte in safe mode.
Bytes Drain(Instrument& in) {
  Bytes out;
  while (auto b = in.NextOutgoing()) {
    out.push_back(*b);
    // Without the acknowledgement the next call would return nothing and the loop would end after
    // one byte. The mode is asked for again at each byte because it can end during a reply, as it
    // does after 'q'.
    if (in.SafeMode()) in.Receive(0xFC);
  }
  return out;
}

// All bytes go in before the first one is read back. With several commands in a row only the last
// reply is left, since a new command drops the one before it.
Bytes Send(Instrument& in, const Bytes& bytes) {
  for (uint8_t b : bytes) in.Receive(b);
  return Drain(in);
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The sum is kept to 16 bits and sent low byte first: the data 0xFF, 0x03 adds up to 0x0102 and is
// followed by 0x02, 0x01.
Bytes WithSum(const uint8_t* data, int n) {
  Bytes out(data, data + n);
  uint16_t sum = 0;
  for (int i = 0; i < n; ++i) sum = static_cast<uint16_t>(sum + data[i]);
  out.push_back(static_cast<uint8_t>(sum));
  out.push_back(static_cast<uint8_t>(sum >> 8));
  return out;
}

TEST(SimProtocol, EachShortCommandAnswersExactly) {
  InstrumentState s = Fresh();
  // A reply other than the usual 97 shows that the probe is answered from the state and not with a
  // constant.
  s.connectReply = 250;
  s.ram[0x42] = 0x0B;
  struct Case {
    const char* what;
    Bytes sent;
    Bytes reply;
  } cases[] = {
      {"probe", {0x00}, {250}},
      {"connect", {'a'}, {'o', 'k', CR, LF}},
      {"version", {'v'}, {126, CR, LF}},
      {"ram byte", {'g', 0x42}, {0x0B, CR, LF}},
      {"ram write", {'s', 0x07, 0x9F}, {CR, LF}},
      {"disconnect", {'q'}, {CR, LF}},
      {"restart", {'z'}, {}},
      {"endurance", {'e'}, {CR, LF}},
      {"fill", {0x18}, {CR, LF}},
      {"confirmation with no write", {'Y'}, {}},
      {"stray acknowledgement", {0xFC}, {}},
      {"unknown byte", {'X'}, {}},
      {"unknown high byte", {0xB4}, {}},
  };
  for (const Case& c : cases) {
    // Each case starts from the same state, so a restart or fill in one cannot affect the next.
    Instrument in(s);
    EXPECT_EQ(Send(in, c.sent), c.reply) << c.what;
  }
}

TEST(SimProtocol, RamWriteTakesValueThenAddress) {
  Instrument in(Fresh());
  Send(in, {'s', 0x07, 0x9F});
  EXPECT_EQ(in.State().ram[0x9F], 0x07);
  // Address 0x07 must stay 0: with value and address swapped, the 0x9F would have landed there.
  EXPECT_EQ(in.State().ram[0x07], 0x00);
  // The reported alarm threshold follows the active one.
  Send(in, {'s', 0x12, 0x15, 's', 0x34, 0x16, 's', 0x56, 0x17});
  EXPECT_EQ(Send(in, {'g', 0x35, 'g', 0x36, 'g', 0x37}), (Bytes{0x56, CR, LF}))
      << "a new command abandons what was left of the last reply";
  Instrument fresh(in.State());
  EXPECT_EQ(Send(fresh, {'g', 0x35}), (Bytes{0x12, CR, LF}));
}

TEST(SimProtocol, BlockReadsSendDataSumAndTrailer) {
  InstrumentState s = Fresh();
  // Neighbouring bytes differ and the two blocks have different patterns, so a shifted reply or
  // the wrong block would show.
  for (int i = 0; i < 128; ++i) s.config[i] = static_cast<uint8_t>(0xFF - i);
  for (int i = 0; i < 128; ++i) s.spare[i] = static_cast<uint8_t>(i * 7);
  Instrument in(s);
  EXPECT_EQ(Send(in, {'r'}), Cat(WithSum(s.config.data(), 128), {CR, LF}));
  EXPECT_EQ(Send(in, {0xB2}), Cat(WithSum(s.spare.data(), 128), {CR, LF}));
  // 128 bytes of 0xFF: 32640, low byte first.
  s.config.fill(0xFF);
  Instrument full(s);
  const Bytes reply = Send(full, {'r'});
  ASSERT_EQ(reply.size(), 132u);
  EXPECT_EQ(reply[128], 0x80);
  EXPECT_EQ(reply[129], 0x7F);
}

TEST(SimProtocol, DownloadFramingForEmptyOneAndFullMemory) {
  for (int count : {0, 1, 4064}) {
    InstrumentState s = Fresh();
    for (int i = 0; i < kEventMemorySize; ++i) s.events[i] = static_cast<uint8_t>(i * 13 + 1);
    SetEventPointer(s, static_cast<uint16_t>(0x0100 + 8 * count));
    Instrument in(s);
    const Bytes reply = Send(in, {'l'});
    // The count goes high byte first, unlike the sum: 4064 is 0x0FE0 and is sent as 0x0F, 0xE0.
    // The sum covers the records only, not the count.
    Bytes expected{static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
    expected = Cat(expected, WithSum(s.events.data(), 8 * count));
    expected = Cat(expected, {CR, LF});
    EXPECT_EQ(reply, expected) << count;
  }
}

TEST(SimProtocol, DownloadSumWrapsAtSixteenBits) {
  InstrumentState s = Fresh();
  s.events.fill(0xFF);
  SetEventPointer(s, 0x8000);
  Instrument in(s);
  const Bytes reply = Send(in, {'l'});
  ASSERT_EQ(reply.size(), 2u + 32512 + 4);
  const uint32_t total = 32512u * 255u;  // 8,290,560
  // 8,290,560 leaves 33,024, or 0x8100, in 16 bits, so the line carries 0x00 and then 0x81.
  EXPECT_EQ(reply[2 + 32512], static_cast<uint8_t>(total));
  EXPECT_EQ(reply[2 + 32512 + 1], static_cast<uint8_t>(total >> 8));
}

TEST(SimProtocol, DownloadCountOfAPointerOutsideTheMemory) {
  struct Case {
    uint16_t pointer;
    int count;
  } cases[] = {{0x0000, 0}, {0x00F8, 0}, {0x0108, 1}, {0x010F, 1}, {0x8000, 4064}, {0xFFFF, 4064}};
  for (const Case& c : cases) {
    InstrumentState s = Fresh();
    SetEventPointer(s, c.pointer);
    Instrument in(s);
    const Bytes reply = Send(in, {'l'});
    ASSERT_GE(reply.size(), 2u);
    EXPECT_EQ(reply[0] << 8 | reply[1], c.count) << std::hex << c.pointer;
    // Two bytes of count, the records, two bytes of sum, then CR and LF. The length must agree
    // with the count that was announced.
    EXPECT_EQ(reply.size(), 2u + 8 * c.count + 4) << std::hex << c.pointer;
  }
}

TEST(SimProtocol, FillWritesOxFFOverTheWholeEventMemoryAndKeepsThePointers) {
  InstrumentState s = Fresh();
  s.events.fill(0x11);
  SetEventPointer(s, 0x0120);
  Instrument in(s);
  Send(in, {0x18});
  for (uint8_t b : in.State().events) ASSERT_EQ(b, 0xFF);
  // The pointers still speak of four records although their bytes are now erased; the fill command
  // does not reset them.
  EXPECT_EQ(LivePointer(in.State()), 0x0120);
  EXPECT_EQ(in.State().config[93], 0x01);
  EXPECT_EQ(in.State().config[94], 0x20);
}

TEST(SimProtocol, ANewCommandAbandonsTheRestOfAReply) {
  Instrument in(Fresh());
  in.Receive('r');
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(in.NextOutgoing());
  // The program gave up (a key) and sends its next command.
  EXPECT_EQ(Send(in, {'v'}), (Bytes{126, CR, LF}));
  // Bytes that are no command leave a reply alone.
  in.Receive('l');
  in.Receive('X');
  in.Receive(0xFC);
  // The memory is empty, so the whole reply is the count, the sum and the trailer. That it is
  // complete shows the two stray bytes dropped nothing.
  EXPECT_EQ(Drain(in).size(), 2u + 4);
}

TEST(SimProtocol, RestartDropsTheConnectionAndSafeMode) {
  Instrument in(Fresh());
  Send(in, {'!'});
  ASSERT_TRUE(in.SafeMode());
  // A reply is left half sent in safe mode, so the restart has both a queue to empty and a mode to
  // end.
  in.Receive('r');
  ASSERT_TRUE(in.NextOutgoing());
  in.Receive('z');
  EXPECT_FALSE(in.SafeMode());
  EXPECT_FALSE(in.NextOutgoing());
  EXPECT_EQ(in.QueuedBytes(), 0u);
}

TEST(SimSafeMode, EachByteWaitsForTheAcknowledgementOfTheLast) {
  Instrument in(Fresh());
  in.Receive(0x00);
  EXPECT_EQ(in.NextOutgoing(), 97);  // the probe reply is never acknowledged
  in.Receive('!');
  EXPECT_TRUE(in.SafeMode());
  Bytes got;
  for (int i = 0; i < 4; ++i) {
    const auto b = in.NextOutgoing();
    ASSERT_TRUE(b) << i;
    got.push_back(*b);
    // Asking again must yield nothing and must not lose the byte that is waiting, which the next
    // round reads after the acknowledgement.
    EXPECT_FALSE(in.NextOutgoing()) << "byte " << i + 1 << " went out without an acknowledgement";
    in.Receive(0xFC);
  }
  EXPECT_EQ(got, (Bytes{'o', 'k', CR, LF}));
  // Commands keep the rule, acknowledgements in between.
  EXPECT_EQ(Send(in, {'g', 0xFC}), (Bytes{in.State().ram[0xFC], CR, LF}))
      << "0xFC as an address is an address";
  in.Receive('v');
  EXPECT_EQ(in.NextOutgoing(), 126);
  EXPECT_FALSE(in.NextOutgoing());
  in.Receive(0xFC);
  EXPECT_EQ(in.NextOutgoing(), CR);
}

TEST(SimSafeMode, DisconnectEndsSafeModeAfterItsReply) {
  Instrument in(Fresh());
  Send(in, {'!'});
  // The reply to 'q' still follows the safe mode rule. The mode ends only with the acknowledgement
  // of the LF; ending it sooner would send the LF without waiting.
  in.Receive('q');
  EXPECT_EQ(in.NextOutgoing(), CR);
  EXPECT_FALSE(in.NextOutgoing());
  in.Receive(0xFC);
  EXPECT_EQ(in.NextOutgoing(), LF);
  in.Receive(0xFC);
  EXPECT_FALSE(in.SafeMode());
  // A program that no longer acknowledges gets whole replies.
  in.Receive('v');
  EXPECT_EQ(in.NextOutgoing(), 126);
  EXPECT_EQ(in.NextOutgoing(), CR);
  EXPECT_EQ(in.NextOutgoing(), LF);
}

TEST(SimSafeMode, ProbeAndNormalConnectEndSafeMode) {
  for (uint8_t ender : {uint8_t{0x00}, uint8_t{'a'}}) {
    Instrument in(Fresh());
    Send(in, {'!'});
    // An unfinished reply is waiting when the mode ends. It must be dropped, or its bytes would
    // come ahead of the answer: one byte for the probe, four for the connect.
    in.Receive('r');
    ASSERT_TRUE(in.NextOutgoing());
    in.Receive(ender);
    EXPECT_FALSE(in.SafeMode()) << int(ender);
    const Bytes reply = Drain(in);
    EXPECT_EQ(reply.size(), ender == 0 ? 1u : 4u);
  }
}

// A block write of 64 bytes with the given command; returns what came back
// after the data.
Bytes WriteBlock(Instrument& in, uint8_t command, const Bytes& data) {
  in.Receive(command);
  EXPECT_FALSE(in.NextOutgoing()) << "the instrument is silent until the data is in";
  for (size_t i = 0; i < data.size(); ++i) {
    in.Receive(data[i]);
    // The last data byte is left out of this check because the sum is ready from then on, and
    // reading here would take its first byte away from Drain.
    if (i + 1 < data.size()) {
      EXPECT_FALSE(in.NextOutgoing());
    }
  }
  return Drain(in);
}

// The step of 5 gives 64 different values before the four replacements, so a block stored at a
// wrong offset does not go unnoticed. Different seeds tell the blocks of different tests apart.
Bytes Pattern(uint8_t seed) {
  Bytes d(64);
  for (int i = 0; i < 64; ++i) d[i] = static_cast<uint8_t>(seed + i * 5);
  // Command bytes among the data are data.
  d[3] = 0x00;
  d[4] = 'z';
  d[5] = 0x18;
  d[6] = 0xFC;
  return d;
}

// There are three ways to end a write. With a trailer, sum, CR and LF follow and the block is
// stored at once. With confirmation only the sum comes, and 'Y' stores the block and is answered
// with CR LF. Firmware 110 sends the bare sum and stores at once. The cases sit on both sides of
// each change, such as 105 and 106 or 119, 120 and 121.
TEST(SimBlockWrite, EachFirmwareGroupFramesItsWrite) {
  struct Case {
    uint8_t firmware;
    bool trailer;
    bool confirm;
  } cases[] = {{0, true, false},    {105, true, false}, {106, false, true}, {109, false, true},
               {110, false, false}, {111, true, false}, {115, true, false}, {116, false, true},
               {119, false, true},  {120, true, false}, {121, false, true}, {126, false, true},
               {255, false, true}};
  for (const Case& c : cases) {
    const Bytes data = Pattern(c.firmware);
    // WithSum appends the sum after the 64 data bytes, so its low and high bytes are at 64 and 65.
    const Bytes sum = {WithSum(data.data(), 64)[64], WithSum(data.data(), 64)[65]};
    Instrument in(Fresh(c.firmware));
    const Bytes reply = WriteBlock(in, 'w', data);
    EXPECT_EQ(reply, c.trailer ? Cat(sum, {CR, LF}) : sum) << int(c.firmware);
    if (c.confirm) {
      EXPECT_NE(in.State().config[10], data[10]) << "stored before the confirmation";
      EXPECT_EQ(Send(in, {'Y'}), (Bytes{CR, LF})) << int(c.firmware);
    }
    for (int i = 0; i < 64; ++i) ASSERT_EQ(in.State().config[i], data[i]) << int(c.firmware);
    // The instrument is back to taking commands.
    EXPECT_EQ(Send(in, {'v'}), (Bytes{c.firmware, CR, LF})) << int(c.firmware);
  }
}

TEST(SimBlockWrite, EachCommandWritesItsOwnBlock) {
  const Bytes data = Pattern(0x40);
  struct Case {
    uint8_t command;
    bool spare;
    int at;
  } cases[] = {{'w', false, 0}, {'u', false, 64}, {0xB3, true, 0}};
  for (const Case& c : cases) {
    // Firmware 120 stores without a confirmation, so WriteBlock alone completes the write.
    const InstrumentState before = Fresh(120);
    Instrument in(before);
    WriteBlock(in, c.command, data);
    const auto& target = c.spare ? in.State().spare : in.State().config;
    const auto& other = c.spare ? in.State().config : in.State().spare;
    const auto& otherBefore = c.spare ? before.config : before.spare;
    for (int i = 0; i < 128; ++i) {
      // 'w' covers config bytes 0-63 and 'u' 64-127, while 0xB3 writes the first half of spare.
      // Bytes outside the written range, and the whole other block, must keep their old values.
      const bool written = i >= c.at && i < c.at + 64;
      const uint8_t old = c.spare ? before.spare[i] : before.config[i];
      ASSERT_EQ(target[i], written ? data[i - c.at] : old) << int(c.command) << " byte " << i;
    }
    EXPECT_EQ(other, otherBefore) << int(c.command);
  }
}

TEST(SimBlockWrite, ARejectedBlockLeavesTheMemoryUnchanged) {
  for (uint8_t command : {uint8_t{'w'}, uint8_t{'u'}, uint8_t{0xB3}}) {
    const InstrumentState before = Fresh(121);
    Instrument in(before);
    WriteBlock(in, command, Pattern(1));
    // While a confirmation is awaited, 0x00 means rejection: it is answered with CR LF and not
    // with the probe's reply byte.
    EXPECT_EQ(Send(in, {0x00}), (Bytes{CR, LF}));
    EXPECT_EQ(in.State().config, before.config) << int(command);
    EXPECT_EQ(in.State().spare, before.spare) << int(command);
  }
}

TEST(SimBlockWrite, AnotherCommandInsteadOfTheConfirmationDiscardsTheBlock) {
  const InstrumentState before = Fresh(126);
  Instrument in(before);
  WriteBlock(in, 'w', Pattern(9));
  // The command is carried out as usual and the waiting block is dropped with it, so the 'Y' that
  // follows finds nothing to store and gets no answer.
  EXPECT_EQ(Send(in, {'v'}), (Bytes{126, CR, LF}));
  EXPECT_EQ(in.State().config, before.config);
  EXPECT_EQ(Send(in, {'Y'}), Bytes{}) << "a late confirmation confirms nothing";
  EXPECT_EQ(in.State().config, before.config);
}

TEST(SimBlockWrite, SafeModeAcknowledgementsOfTheSumAreNoConfirmation) {
  const InstrumentState before = Fresh(126);
  Instrument in(before);
  Send(in, {'!'});
  const Bytes data = Pattern(3);
  in.Receive('u');
  for (uint8_t b : data) in.Receive(b);
  // The two sum bytes each need an acknowledgement, and these arrive just when the instrument
  // waits for its confirmation. They must neither store the block nor discard it, so the 'Y'
  // afterwards still works.
  EXPECT_TRUE(in.NextOutgoing());
  EXPECT_FALSE(in.NextOutgoing());
  in.Receive(0xFC);
  EXPECT_TRUE(in.NextOutgoing());
  in.Receive(0xFC);
  EXPECT_EQ(in.State().config, before.config);
  EXPECT_EQ(Send(in, {'Y'}), (Bytes{CR, LF}));
  for (int i = 0; i < 64; ++i) ASSERT_EQ(in.State().config[64 + i], data[i]);
}

TEST(SimBlockWrite, AWriteThatStallsIsAbandonedUnstored) {
  // The write stops either after 20 of the 64 bytes or with all data in and the confirmation
  // outstanding. Both have to time out.
  for (bool duringData : {true, false}) {
    const InstrumentState before = Fresh(126);
    Instrument in(before);
    const Bytes data = Pattern(7);
    in.Receive('w');
    for (int i = 0; i < (duringData ? 20 : 64); ++i) in.Receive(data[i]);
    Drain(in);
    // The limit is reached in two steps, so idle time has to add up over calls and not be judged
    // within one.
    in.Advance(kWriteStallMs - 1);
    in.Advance(1);
    // What follows is taken as commands again.
    EXPECT_EQ(Send(in, {'Y', 'v'}), (Bytes{126, CR, LF})) << duringData;
    EXPECT_EQ(in.State().config, before.config) << duringData;
  }
}

TEST(SimProtocol, ARamCommandWhoseArgumentsStopIsAbandoned) {
  // The cable was pulled after 's' and its value: the next connect's probe
  // must not become the address.
  const InstrumentState before = Fresh(126);
  Instrument in(before);
  Send(in, {'s', 0x5A});
  // The address is still outstanding here. After the wait, 0x00 must be answered as a probe and
  // RAM byte 0 must not receive the 0x5A.
  in.Advance(kArgumentStallMs);
  EXPECT_EQ(Send(in, {0x00}), (Bytes{before.connectReply}));
  EXPECT_EQ(in.State().ram[0x00], before.ram[0x00]);
  Instrument get(before);
  Send(get, {'g'});
  get.Advance(kArgumentStallMs);
  // Without the time limit the 'v' would be taken as the address 'g' is waiting for, and a RAM
  // byte would come back in place of the version.
  EXPECT_EQ(Send(get, {'v'}), (Bytes{126, CR, LF}));
}

TEST(SimBlockWrite, ChangesCountForSavingOnlyWhenMemoryChanges) {
  Instrument in(Fresh(126));
  // The revision tells whether there is something new to save. Reads leave it alone, and with
  // firmware 126 a block raises it only once 'Y' has stored it.
  const uint64_t r0 = in.Revision();
  Send(in, {'r', 'v', 'g', 0x10, 'l', 'e'});
  EXPECT_EQ(in.Revision(), r0);
  WriteBlock(in, 'w', Pattern(2));
  Send(in, {0x00});
  EXPECT_EQ(in.Revision(), r0) << "a rejected block changes nothing";
  WriteBlock(in, 'w', Pattern(2));
  Send(in, {'Y'});
  EXPECT_GT(in.Revision(), r0);
}

}  // namespace
}  // namespace dz::sim
