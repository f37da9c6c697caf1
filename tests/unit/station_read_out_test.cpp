// The read-out without keys against the in-process instrument: the bytes it
// sends (reads only, in the menus' order), the files it leaves (those of the
// operator's SPACE, L, H, I 5), and the outcome of each way it can go wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "link/commands.h"
#include "reports/data_file.h"
#include "reports/dose_report.h"
#include "reports/summary.h"
#include "service/link_lines.h"
#include "station/read_out.h"
#include "station/unattended_line.h"
#include "support/fakes.h"
#include "support/sim_port.h"
#include "support/unattended_rig.h"
#include "text/format.h"

namespace dz {
namespace {

constexpr int kRecords = 5;

void FillRecords(test::SimPort& port) {
  for (int i = 0; i < kRecords * kRecordSize; ++i) {
    port.instrument.Memory().events[i] = static_cast<uint8_t>(i * 13 + 1);
  }
  sim::SetEventPointer(port.instrument.Memory(),
                       static_cast<uint16_t>(0x0100 + kRecords * kRecordSize));
}

// A program with no operator: the line whose silence ends a wait.
struct Unattended : test::UnattendedRig {
  Unattended() { FillRecords(port); }
};

TEST(StationReadOut, SendsOnlyReadsAndSavesTheOperatorsFiles) {
  Unattended u;
  const ReadOutResult r = ReadOutInstrument(u.p, u.line);
  ASSERT_EQ(r.outcome, ReadOutOutcome::Saved) << r.why;
  EXPECT_EQ(r.records, kRecords);
  const auto& config = u.port.instrument.Memory().config;
  EXPECT_EQ(r.dosimeter, config[ee::kDosimeterNumber] << 8 | config[ee::kDosimeterNumber + 1]);

  const std::vector<uint8_t> summary = {'g', 0x75, 'g', 0x76, 'g', 0x38, 'g', 0x39, 'g', 0x3A};
  // The version and the five RAM values carry no checksum: read until two
  // reads in a row agree, once, for the screen, the data file and the report.
  std::vector<uint8_t> expected = {0x00, 'a', 'r', 'v', 'v'};
  expected.insert(expected.end(), summary.begin(), summary.end());
  expected.insert(expected.end(), summary.begin(), summary.end());
  expected.push_back('l');
  expected.push_back('q');
  EXPECT_EQ(u.port.sent, expected);

  // The operator's read-out of the same instrument on the same day.
  test::SimPort port;
  FillRecords(port);
  test::TestProgram t(&port);
  t->ClockNow = t.clock.now;  // as the main screen reads it
  t.keyboard.Type("5");
  Connect(*t);
  ReadEeImage(*t);
  ReadVersion(*t);
  ShowInfo(*t);
  LoadEvents(*t);
  SaveDataFile(*t);
  PrintReport(*t);
  Disconnect(*t);
  EXPECT_EQ(u.outputs.files.files, t.outputs.files.files);
  EXPECT_EQ(u.outputs.files.files.size(), 2u);
  EXPECT_EQ(r.files, (std::vector<std::string>{t->reports.FileName.substr(0, 8) + ".KEX",
                                               t->reports.FileName}));
}

// The instrument keeps counting while the operator works: a record it wrote
// after the summary was read, and downloaded with L, is in the data file
// under a summary that counts it, with a total dose no lower than its own.
TEST(DeskReadOut, ARecordWrittenAfterTheSummaryIsCoveredByTheFilesSummary) {
  test::SimPort port;
  FillRecords(port);
  // Flags 0xA0: the download takes the count the instrument announces, not
  // the stored pointer read at the connect.
  port.instrument.Memory().config[ee::kFlags] = 0xA0;
  test::TestProgram t(&port);
  t->ClockNow = t.clock.now;
  Connect(*t);
  ReadEeImage(*t);
  ReadVersion(*t);
  ShowInfo(*t);
  EXPECT_NE(t.console.text.find("Brojac: 5\r\n"), std::string::npos) << t.console.text;
  port.instrument.Advance(int64_t{3600} * 1000);  // an hour at the desk: one more record
  const uint16_t pointer = sim::LivePointer(port.instrument.State());
  ASSERT_EQ(pointer, 0x0100 + (kRecords + 1) * kRecordSize);
  LoadEvents(*t);
  ASSERT_EQ(t->data.EventCount, kRecords + 1);
  SaveDataFile(*t);
  Disconnect(*t);
  ASSERT_EQ(t.outputs.files.files.size(), 1u);
  const std::string file = t.outputs.files.files.begin()->second;
  EXPECT_NE(file.find("Brojac: 6\r\n"), std::string::npos) << file;
  const EventRecord& last = t->data.Log.At(kRecords + 1);
  const int32_t lastTotal = last.bytes[4] << 16 | last.bytes[5] << 8 | last.bytes[6];
  EXPECT_GE(t->reports.LastValues.totalDose, lastTotal);
  const std::string totalText = FormatInt(t->reports.LastValues.totalDose, 8) + " impulsa";
  EXPECT_NE(file.find(totalText), std::string::npos) << file;
}

// Dosimeters 1234 and 2234 read on one day share their files' names: the
// second read-out keeps the first one's files aside and its line says where.
TEST(StationReadOut, TheLineSaysWhereAnOlderReadOutOfTheNameWasKept) {
  Unattended first;
  const ReadOutResult one = ReadOutInstrument(first.p, first.line);
  ASSERT_EQ(one.outcome, ReadOutOutcome::Saved) << one.why;
  EXPECT_TRUE(one.keptOlder.empty());

  Unattended second;
  auto& config = second.port.instrument.Memory().config;
  config[ee::kDosimeterNumber] = 2234 >> 8;
  config[ee::kDosimeterNumber + 1] = 2234 & 0xFF;
  second.outputs.files.files = first.outputs.files.files;
  const ReadOutResult two = ReadOutInstrument(second.p, second.line);
  ASSERT_EQ(two.outcome, ReadOutOutcome::Saved) << two.why;
  ASSERT_EQ(two.files, one.files);
  std::vector<std::string> kept;
  for (const std::string& name : one.files) {
    kept.push_back("prijasnja datoteka " + name + " dozimetra 1234 sacuvana je kao " + name +
                   ".~1~");
    EXPECT_EQ(second.outputs.files.files[name + ".~1~"], first.outputs.files.files[name]);
  }
  EXPECT_EQ(two.keptOlder, kept);
  const std::string line = ReadOutSummaryLine(two);
  for (const std::string& k : kept) EXPECT_NE(line.find("  " + k), std::string::npos) << line;
}

TEST(StationReadOut, WhatGoesWrongAndWhatIsLeft) {
  struct Case {
    const char* name;
    std::function<void(Unattended&)> setup;
    ReadOutOutcome outcome;
    const char* why;  // a part of it
    size_t files;
  };
  auto faults = [](std::function<void(sim::FaultOptions&)> change) {
    return [change](Unattended& u) {
      sim::FaultOptions f;
      change(f);
      u.port.faults.emplace(f);
    };
  };
  // Bytes the instrument sends: 1 probe reply, 4 of the accept, 132 of the
  // configuration, 2 x 3 of the version, 2 x 15 of the summary, then the
  // download.  The last dose byte of summary pass k (from 0):
  auto lastDoseByte = [](int k) { return 1 + 4 + 132 + 6 + 15 * k + 13; };
  const Case cases[] = {
      {"silent", faults([](auto& f) { f.silent = true; }), ReadOutOutcome::NoAnswer,
       "no connection", 0},
      {"configuration byte changed", faults([](auto& f) {
         f.corruptBytes = {{20, 0x01}};
       }),
       ReadOutOutcome::TransferFailed, "konfiguracija: wrong chksum", 0},
      {"configuration byte lost", faults([](auto& f) { f.dropBytes = {20}; }),
       ReadOutOutcome::TransferFailed, "konfiguracija: ", 0},
      {"record byte changed", faults([](auto& f) {
         f.corruptBytes = {{200, 0x01}};
       }),
       ReadOutOutcome::TransferFailed, "zapisi: wrong chksum", 0},
      {"silent in the records", [](Unattended& u) { u.port.stallAfter = 200; },
       ReadOutOutcome::TransferFailed, "zapisi: instrument ne odgovara", 0},
      {"the dose never reads the same twice", faults([&](auto& f) {
         for (int k = 0; k < 5; ++k) f.corruptBytes.push_back({lastDoseByte(k), uint8_t(1 << k)});
       }),
       ReadOutOutcome::TransferFailed, "sazetak: vrijednosti s instrumenta nisu potvrdjene", 0},
      {"the data file cannot be saved", [](Unattended& u) { u.outputs.files.failCommit = "x"; },
       ReadOutOutcome::SaveFailed, "nije zapisana", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Unattended u;
    c.setup(u);
    const ReadOutResult r = ReadOutInstrument(u.p, u.line);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_NE(r.why.find(c.why), std::string::npos) << r.why;
    EXPECT_EQ(u.outputs.files.files.size(), c.files);
    EXPECT_FALSE(u.tone.on);
    for (const uint8_t b : u.port.sent) EXPECT_NE(b, 's');  // no RAM write
    if (c.outcome != ReadOutOutcome::NoAnswer) {
      EXPECT_EQ(u.port.sent.back(), 'q');
    }
    if (c.outcome == ReadOutOutcome::TransferFailed && r.why.starts_with("sazetak")) {
      EXPECT_EQ(std::count(u.port.sent.begin(), u.port.sent.end(), 'g'), 25);
      EXPECT_EQ(std::count(u.port.sent.begin(), u.port.sent.end(), 'l'), 0) << "no download";
      EXPECT_EQ(ExitCodeOf(r.outcome), 4);
    }
  }
}

// A file that could not be saved is named; only where an older file of its
// name stands is it said to stay as it was.
TEST(StationReadOut, AnUnsavedFileIsSaidToLeaveAnOlderFileOnlyWhereThereWasOne) {
  Unattended first;
  const ReadOutResult saved = ReadOutInstrument(first.p, first.line);
  ASSERT_EQ(saved.files.size(), 2u);
  const std::string kex = saved.files[0], txt = saved.files[1];
  const std::string stays = " (prijasnja datoteka tog imena ostaje nepromijenjena)";
  struct Case {
    bool olderKex, olderTxt;
    std::string why;
  } const cases[] = {
      {false, false, kex + " nije zapisana, " + txt + " nije zapisana"},
      {true, true, kex + " nije zapisana" + stays + ", " + txt + " nije zapisana" + stays},
      {false, true, kex + " nije zapisana, " + txt + " nije zapisana" + stays},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Unattended u;
    if (c.olderKex) u.outputs.files.files[kex] = first.outputs.files.files[kex];
    if (c.olderTxt) u.outputs.files.files[txt] = first.outputs.files.files[txt];
    u.outputs.files.failCommit = "No space left on device";
    const ReadOutResult r = ReadOutInstrument(u.p, u.line);
    EXPECT_EQ(r.outcome, ReadOutOutcome::SaveFailed);
    EXPECT_EQ(r.why, c.why);
  }
}

}  // namespace
}  // namespace dz
