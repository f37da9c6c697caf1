/*
 * Runs the clock and dose-reset routines on a scripted line and compares the complete byte stream
 * they send with an expected list. A command goes out as 's', value, address, so the order of the
 * commands is checked along with their contents. AnswerTrailers must be installed before the
 * routine runs, because nothing else is queued as a reply. The tests then look at what is left in
 * ClockNow or the configuration image.
 */
#include <gtest/gtest.h>

#include "service/clock_reset.h"
#include "support/fakes.h"

namespace dz {
namespace {

// Every reply is a two-byte trailer: queue one whenever the line runs dry.
void AnswerTrailers(test::TestProgram& t) {
  t.scripted.onIdle = [&t] { t.scripted.Queue({0x00, 0x00}); };
}

TEST(SetInstrumentClock, TwelveHourDial) {
  // Hours 0 and 12 both become 12 on the dial, and 13 wraps to 1.
  struct Case {
    int hour, hour12;
  } const cases[] = {{0, 12}, {1, 1}, {11, 11}, {12, 12}, {13, 1}, {23, 11}};
  for (const Case& c : cases) {
    EXPECT_EQ(Hour12(c.hour), c.hour12) << c.hour;
    test::TestProgram t;
    AnswerTrailers(t);
    t->ClockNow.hour = c.hour;
    t->ClockNow.minute = 59;
    t->ClockNow.second = 0;
    SetInstrumentClock(*t);
    EXPECT_EQ(t->ClockNow.hour12, c.hour12);
    const std::vector<uint8_t> expected = {
        's', static_cast<uint8_t>(c.hour12), 0x42, 's', 59, 0x43, 's', 0, 0x44};
    EXPECT_EQ(t.scripted.sent, expected) << c.hour;
  }
}

TEST(SetClock, SendsThePcTimeAndShowsIt) {
  test::TestProgram t;
  AnswerTrailers(t);
  t.clock.now = {2024, 2, 29, 4, 13, 0, 5, 9, 50};
  SetClock(*t);
  EXPECT_EQ(t.scripted.sent, (std::vector<uint8_t>{'s', 1, 0x42, 's', 5, 0x43, 's', 9, 0x44}));
  EXPECT_EQ(t.console.log, "{7}\r\n  Time is: 13:05:09\r\n");
  EXPECT_EQ(t->ClockNow.day, 29);
  EXPECT_EQ(t->ClockNow.hour12, 1);
}

TEST(PrepareDoseReset, ClearsCountersAndStampsTheStart) {
  struct Case {
    int year;
    uint8_t yearByte;
  } const cases[] = {{1999, 99}, {2000, 100}, {2024, 124}, {2155, 255}};
  for (const Case& c : cases) {
    test::TestProgram t;
    AnswerTrailers(t);
    // The known fill exposes stray writes: the whole image is compared at the end, so the bytes
    // not listed below must still hold 0x33.
    t->data.Image.fill(0x33);
    const EeImage before = t->data.Image;
    t.clock.now = {c.year, 3, 5, 1, 0, 0, 7, 5, 0};
    PrepareDoseReset(*t);
    std::vector<uint8_t> expected;
    for (uint8_t a : {0x2D, 0x2E, 0x32, 0x33, 0x34, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
                      0x40, 0x41, 0x4B, 0x4C}) {
      expected.insert(expected.end(), {'s', 0x00, a});
    }
    expected.insert(expected.end(), {'s', 0x01, 0x75, 's', 0x00, 0x76});
    EXPECT_EQ(t.scripted.sent, expected);
    EeImage image = before;
    image[93] = 1;
    image[94] = 0;
    // The year is stored as an offset from 1900, so 2155 gives 255, the last year that fits in one
    // byte.
    image[96] = c.yearByte;
    image[97] = 3;
    image[98] = 5;
    image[99] = 0;  // the first minute after midnight stays hour 0 here
    image[100] = 7;
    image[101] = 5;
    EXPECT_EQ(t->data.Image, image) << c.year;
  }
}

}  // namespace
}  // namespace dz
