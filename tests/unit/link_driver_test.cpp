// The link as a driver: each operation's result against the in-process
// instrument, for every way it can end, with nothing written on the console
// and the same bytes both ways as when the operator's menus run it.
#include <gtest/gtest.h>

#include <functional>

#include "link/commands.h"
#include "link/event_download.h"
#include "link/transfers.h"
#include "service/link_lines.h"
#include "support/fakes.h"
#include "support/sim_port.h"

namespace dz {
namespace {

// One instrument and program; `setup` prepares both before the operation.
struct Bench {
  // The port is declared before the program because `t` takes its address, and members are built
  // in this order.
  test::SimPort port;
  test::TestProgram t{&port};
  // Five records and their pointer are laid down first and `setup` runs last, so a case can
  // override them or add faults. An empty `setup`, as a nullptr in the case tables gives, leaves
  // the plain instrument.
  explicit Bench(const std::function<void(Bench&)>& setup) {
    for (int i = 0; i < 5 * kRecordSize; ++i) {
      port.instrument.Memory().events[i] = static_cast<uint8_t>(i * 13 + 1);
    }
    // The pointer stands just past the last record: with 8-byte records, 0x0100 + 40 = 0x0128.
    sim::SetEventPointer(port.instrument.Memory(), static_cast<uint16_t>(0x0100 + 5 * kRecordSize));
    if (setup) setup(*this);
  }
  // Ends waits that only a key can end. A key is typed only while none is queued, so repeated idle
  // calls leave at most one waiting.
  void KeyWhenSilent() {
    port.onIdle = [this] {
      if (t.keyboard.keys.empty()) t.keyboard.Type("x");
    };
  }
  void Faults(const sim::FaultOptions& options) { port.faults.emplace(options); }
};

// The number counts bytes coming from the instrument, starting at 1: in a connect 1 is the reply
// to the probe and 2 the 'o'.
sim::FaultOptions CorruptByte(int64_t number) {
  sim::FaultOptions f;
  f.corruptBytes = {{number, 0x01}};
  return f;
}

sim::FaultOptions Silent() {
  sim::FaultOptions f;
  f.silent = true;
  return f;
}

// With the version known, the high half write skips the 'v' exchange, so the first byte awaited
// from the instrument is the low byte of its sum. The write cases count on that.
void KnownFirmware(Bench& b) {
  b.t->link.FirmwareVersion = 126;
}

std::vector<std::pair<bool, uint8_t>> Line(const test::SimPort& port) {
  std::vector<std::pair<bool, uint8_t>> line;
  for (const auto& b : port.trace) line.push_back({b.toInstrument, b.byte});
  return line;
}

// Runs `driver` with nobody told of the link's events and `shown` (the
// operator's form) on a twin, and checks that the line saw the same bytes
// and that the driver wrote nothing.
template <typename Result>
Result Twin(const std::function<void(Bench&)>& setup, const std::function<Result(Program&)>& driver,
            const std::function<void(Program&)>& shown) {
  // Each run gets its own bench from the same `setup`, so memory, faults and keys start equal and
  // a difference on the line comes from the two forms. `setup` therefore runs twice.
  Bench quiet(setup);
  quiet.t->svc.linkEvents = nullptr;
  const Result r = driver(*quiet.t);
  Bench operatorRun(setup);
  shown(*operatorRun.t);
  EXPECT_EQ(Line(quiet.port), Line(operatorRun.port)) << "the same bytes both ways";
  EXPECT_EQ(quiet.t.console.log, "") << "the driver writes nothing";
  EXPECT_EQ(quiet.t.tone.changes, 0);
  // Only the driver's result is handed back; both benches end here, so a test that wants program
  // state must copy it inside its `driver` callback.
  return r;
}

TEST(Driver, ConnectTellsEachOutcome) {
  struct Case {
    const char* name;
    std::function<void(Bench&)> setup;
    LinkOutcome outcome;
    uint8_t reply;
    bool safeMode;
  };
  const Case cases[] = {
      {"normal", nullptr, LinkOutcome::Ok, 97, false},
      {"safe mode", [](Bench& b) { b.port.instrument.Memory().connectReply = 250; },
       LinkOutcome::Ok, 250, true},
      {"silent",
       [](Bench& b) {
         b.Faults(Silent());
         b.KeyWhenSilent();
       },
       LinkOutcome::NoAnswer, 0, false},
      // The acceptance 'o' arrives changed: the instrument answered, but no yes.
      {"no acceptance",
       [](Bench& b) {
         b.Faults(CorruptByte(2));
         b.KeyWhenSilent();
       },
       LinkOutcome::Rejected, 97, false},
  };
  for (const Case& c : cases) {
    const Connection r = Twin<Connection>(
        c.setup, [](Program& p) { return driver::Connect(p); }, Connect);
    EXPECT_EQ(r.outcome, c.outcome) << c.name;
    EXPECT_EQ(r.reply, c.reply) << c.name;
    EXPECT_EQ(r.safeMode, c.safeMode) << c.name;
    // True even for the silent instrument: NoAnswer alone does not tell a closed port from a dead
    // line, this field does.
    EXPECT_TRUE(r.portOpened) << c.name;
  }
}

TEST(Driver, BlockReadTellsItsSumsAndHowItEnded) {
  struct Case {
    const char* name;
    std::function<void(Bench&)> setup;
    LinkOutcome outcome;
    bool dataComplete;
    bool sumsAgree;
  };
  const Case cases[] = {
      {"whole", nullptr, LinkOutcome::Ok, true, true},
      {"a data byte changed", [](Bench& b) { b.Faults(CorruptByte(3)); }, LinkOutcome::WrongSum,
       true, false},
      {"a key in the data",
       [](Bench& b) {
         b.port.stallAfter = 10;
         b.KeyWhenSilent();
       },
       LinkOutcome::Aborted, false, false},
      {"a key in the sum",
       [](Bench& b) {
         // 128 data bytes and the low byte of the sum arrive; the wait for the high byte is the
         // one the key ends.
         b.port.stallAfter = 129;
         b.KeyWhenSilent();
       },
       LinkOutcome::Aborted, true, false},
  };
  for (const Case& c : cases) {
    const BlockRead r = Twin<BlockRead>(c.setup, driver::ReadEeImage, ReadEeImage);
    EXPECT_EQ(r.outcome, c.outcome) << c.name;
    EXPECT_EQ(r.dataComplete, c.dataComplete) << c.name;
    // Without the whole block the sums have nothing to say, so `sumsAgree` of the row with the key
    // in the data is not looked at.
    if (r.dataComplete) {
      EXPECT_EQ(r.localSum == r.remoteSum, c.sumsAgree) << c.name;
    }
  }
  Bench spare(nullptr);
  spare.t->svc.linkEvents = nullptr;
  EXPECT_EQ(driver::ReadEeSpare(*spare.t).outcome, LinkOutcome::Ok);
}

TEST(Driver, BlockWriteTellsAcceptedRejectedAndAborted) {
  struct Case {
    const char* name;
    std::function<void(Bench&)> setup;
    LinkOutcome outcome;
  };
  const Case cases[] = {
      {"accepted", KnownFirmware, LinkOutcome::Ok},
      // The instrument's sum arrives changed: the sums differ.
      {"sums differ",
       [](Bench& b) {
         KnownFirmware(b);
         b.Faults(CorruptByte(1));
       },
       LinkOutcome::Rejected},
      {"a key in the sum",
       [](Bench& b) {
         KnownFirmware(b);
         // No byte comes at all, so the sum reads as 0 against the program's 6112, yet the outcome
         // must be Aborted and not Rejected: the key is what ended it.
         b.Faults(Silent());
         b.KeyWhenSilent();
       },
       LinkOutcome::Aborted},
  };
  for (const Case& c : cases) {
    const BlockWrite r = Twin<BlockWrite>(
        c.setup,
        [&](Program& p) {
          // Both callbacks must fill the image alike, or the two lines would differ in their data
          // bytes.
          for (int i = 64; i < 128; ++i) p.data.Image[i] = static_cast<uint8_t>(i);
          return driver::WriteEeHigh(p);
        },
        [](Program& p) {
          for (int i = 64; i < 128; ++i) p.data.Image[i] = static_cast<uint8_t>(i);
          WriteEeHigh(p);
        });
    EXPECT_EQ(r.outcome, c.outcome) << c.name;
    EXPECT_EQ(r.localSum, 6112) << c.name;  // 64 + ... + 127
    EXPECT_EQ(r.localSum == r.remoteSum, c.outcome == LinkOutcome::Ok) << c.name;
  }
}

TEST(Driver, DownloadTellsRecordsSumsAndHowItEnded) {
  struct Case {
    const char* name;
    std::function<void(Bench&)> setup;
    LinkOutcome outcome;
    int kept;
    bool countReceived;
    bool recordsComplete;
  };
  const Case cases[] = {
      {"whole", nullptr, LinkOutcome::Ok, 5, true, true},
      {"a record byte changed", [](Bench& b) { b.Faults(CorruptByte(5)); }, LinkOutcome::WrongSum,
       5, true, true},
      {"a key in the third record",
       [](Bench& b) {
         // Count, two records and three bytes: 2 + 16 + 3 = 21 bytes, so the third record is cut
         // and two are kept.
         b.port.stallAfter = 2 + 2 * kRecordSize + 3;
         b.KeyWhenSilent();
       },
       LinkOutcome::Aborted, 2, true, false},
      {"a key before the count",
       [](Bench& b) {
         b.Faults(Silent());
         b.KeyWhenSilent();
       },
       LinkOutcome::Aborted, 0, false, false},
  };
  for (const Case& c : cases) {
    // Copied out of the driver's program because that program is gone once Twin returns.
    bool downloaded = false;
    const EventDownload r = Twin<EventDownload>(
        c.setup,
        [&](Program& p) {
          const EventDownload d = driver::LoadEvents(p);
          downloaded = p.data.LogDownloaded;
          EXPECT_EQ(p.data.EventCount, d.kept) << c.name;
          return d;
        },
        LoadEvents);
    EXPECT_EQ(r.outcome, c.outcome) << c.name;
    EXPECT_EQ(r.kept, c.kept) << c.name;
    EXPECT_EQ(r.countReceived, c.countReceived) << c.name;
    EXPECT_EQ(r.announced, c.countReceived ? 5 : 0) << c.name;
    EXPECT_EQ(r.recordsComplete, c.recordsComplete) << c.name;
    EXPECT_FALSE(r.overRoom()) << c.name;
    // A wrong sum keeps all five records but does not mark the log as downloaded.
    EXPECT_EQ(downloaded, c.outcome == LinkOutcome::Ok) << c.name;
    if (c.outcome != LinkOutcome::Aborted) {
      EXPECT_EQ(r.localSum == r.remoteSum, c.outcome == LinkOutcome::Ok) << c.name;
    }
  }
}

TEST(Driver, RamReadsAndWritesTellTheirOutcome) {
  struct Case {
    const char* name;
    std::function<void(Bench&)> setup;
    LinkOutcome outcome;
    // False when the abort flag was already set: the read then gives up before asking.
    bool asked;
  };
  const Case cases[] = {
      {"answered", nullptr, LinkOutcome::Ok, true},
      {"a key in the wait",
       [](Bench& b) {
         b.Faults(Silent());
         b.KeyWhenSilent();
       },
       LinkOutcome::Aborted, true},
      {"an abort before it", [](Bench& b) { b.t->link.AbortFlag = true; }, LinkOutcome::Aborted,
       false},
  };
  for (const Case& c : cases) {
    const RamRead r = Twin<RamRead>(
        [&](Bench& b) {
          // Set for every case before its own setup. 9 differs from the 0 that a read without an
          // answer returns, so the two cannot be confused.
          b.port.instrument.Memory().ram[0x42] = 9;
          if (c.setup) c.setup(b);
        },
        [](Program& p) { return driver::GetRamByte(p, 0x42); },
        [](Program& p) { GetRamByte(p, 0x42); });
    EXPECT_EQ(r.outcome, c.outcome) << c.name;
    EXPECT_EQ(r.asked, c.asked) << c.name;
    EXPECT_EQ(r.value, c.outcome == LinkOutcome::Ok ? 9 : 0) << c.name;
  }
  const LinkOutcome written = Twin<LinkOutcome>(
      nullptr, [](Program& p) { return driver::SetRamByte(p, 7, 0x9F); },
      [](Program& p) { SetRamByte(p, 7, 0x9F); });
  EXPECT_EQ(written, LinkOutcome::Ok);
  const LinkOutcome cut = Twin<LinkOutcome>(
      [](Bench& b) {
        b.Faults(Silent());
        b.KeyWhenSilent();
      },
      [](Program& p) { return driver::SetRamByte(p, 7, 0x9F); },
      [](Program& p) { SetRamByte(p, 7, 0x9F); });
  EXPECT_EQ(cut, LinkOutcome::Aborted);
}

// Beyond the room of the log: every record is read and summed, the first
// 4064 kept.  A port that cannot be opened says so in the result.
TEST(Driver, DownloadBeyondTheRoomAndAPortThatWillNotOpen) {
  test::ScriptedPort script;
  test::TestProgram t{&script};
  t->svc.linkEvents = nullptr;
  // 4064 + 2 = 4066, 0x0FE2, sent high byte first as 0F E2; the sum further down goes low byte
  // first.
  const uint16_t count = kMaxEventRecords + 2;
  std::vector<uint8_t> reply = {static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
  uint16_t sum = 0;
  for (int i = 0; i < count * kRecordSize; ++i) {
    reply.push_back(static_cast<uint8_t>(i));
    // Kept to 16 bits at each step. The 32528 bytes add up to 4145400, which leaves 16632, 0x40F8,
    // sent as F8 40.
    sum = static_cast<uint16_t>(sum + static_cast<uint8_t>(i));
  }
  reply.insert(reply.end(), {static_cast<uint8_t>(sum), static_cast<uint8_t>(sum >> 8), 0, 0});
  script.Queue(reply);
  const EventDownload d = driver::LoadEvents(*t);
  // Leaving records out is no failure of the transfer: the sums still agree, and `overRoom` tells
  // of the two that were not kept.
  EXPECT_EQ(d.outcome, LinkOutcome::Ok);
  EXPECT_EQ(d.announced, count);
  EXPECT_EQ(d.kept, kMaxEventRecords);
  EXPECT_TRUE(d.overRoom());
  EXPECT_FALSE(t->data.LogDownloaded) << "records were left out";
  // Shows that the two records beyond the room, the sum and the trailer were read off the line and
  // cannot answer a later command.
  EXPECT_TRUE(script.incoming.empty());
  EXPECT_EQ(t.console.log, "");

  struct Closed : test::ScriptedPort {
    PortStatus Init(int16_t, uint8_t) override { return {1, "/dev/ttyS9: No such file"}; }
  } closed;
  test::TestProgram u{&closed};
  u->svc.linkEvents = nullptr;
  closed.onIdle = [&u] {
    if (u.keyboard.keys.empty()) u.keyboard.Type("x");
  };
  const Connection c = driver::Connect(*u);
  EXPECT_FALSE(c.portOpened);
  EXPECT_EQ(c.outcome, LinkOutcome::NoAnswer);
  EXPECT_EQ(u->link.LastPortError, "/dev/ttyS9: No such file");
  EXPECT_EQ(u.console.log, "");
}

// What the download tells while it runs: the count, and each record before
// and after it comes.
TEST(Driver, DownloadTellsItsProgressAsItComes) {
  // One string takes all three calls, so their order is checked along with their numbers.
  struct Recorder : LinkEvents {
    std::string seen;
    void CountAnnounced(uint16_t count) override { seen += "count " + std::to_string(count) + ";"; }
    void RecordStarting(int n) override { seen += "<" + std::to_string(n); }
    void RecordReceived(int n) override { seen += ">" + std::to_string(n); }
  } recorder;
  Bench b(nullptr);
  b.t->svc.linkEvents = &recorder;
  driver::LoadEvents(*b.t);
  // Records are numbered from 1, and each start is told before its own receipt and after the
  // previous one's.
  EXPECT_EQ(recorder.seen, "count 5;<1>1<2>2<3>3<4>4<5>5");
  EXPECT_EQ(b.t.console.log, "");
}

}  // namespace
}  // namespace dz
