/*
 * Formats the calibration and record lines of the text data file, and reads a whole file back into
 * a File. Lines cuts the bytes into lines and counts them, while Reader takes the sections in
 * their fixed order, each step consuming its own lines and filling its part of the result. The
 * first failing step ends the reading with a line number and reason; oddities that do not prevent
 * reading become notes instead. The user name is first tried by length rather than by line,
 * because its bytes may include line ends.
 */
#include "data/kex_file.h"

#include <charconv>
#include <optional>

#include "text/format.h"

namespace dz::kex {

// The order is the one Reader::CalibrationLine expects: the Ref pair, the source code, then the
// Adj pair. Prescaler bytes are written as the divider they stand for, not as the raw byte.
std::string CalibrationLine(const EeImage& image) {
  const uint8_t* ee = image.data();
  return std::string(kCalibrationPrefix) + FormatInt(Field16(ee, ee::kRefSensitivity)) +
         FormatInt(PrescalerDivider(ee[ee::kRefPrescaler]), 4) + FormatInt(ee[ee::kSource], 4) +
         FormatInt(Field16(ee, ee::kAdjSensitivity), 8) +
         FormatInt(PrescalerDivider(ee[ee::kAdjPrescaler]), 4);
}

// The five numbers after the colon stand in the order Reader::Records takes them. For a file that
// is to be read back, i must start at 1 and rise by one.
std::string DataRecordLine(int i, const EventRecord& record) {
  // The hour offset is written as the signed 16-bit number of the file format.
  return FormatInt(i, 3) + ":" + FormatInt(record.Hours(), 6) + FormatInt(record.Minutes(), 3) +
         FormatInt(record.Seconds(), 3) + FormatInt(record.Total(), 9) +
         FormatInt(record.Kind(), 4);
}

namespace {

constexpr size_t kUserLength = ee::kUserNameLength;

// The file line by line, each ended by CR LF or LF.
class Lines {
 public:
  explicit Lines(std::string_view bytes) : s_(bytes) {
    // A DOS end-of-file mark and blank lines after the last record are no content.
    while (!s_.empty() && (s_.back() == '\x1A')) s_.remove_suffix(1);
    // Takes off one line end per turn until a single one is left, so the last record keeps its own
    // and LastHadEnd can still tell a complete file from a cut one.
    while (s_.ends_with("\r\n\r\n") || s_.ends_with("\n\n") || s_.ends_with("\n\r\n"))
      s_.remove_suffix(s_.ends_with("\r\n") ? 2 : 1);
  }

  bool AtEnd() const { return at_ >= s_.size(); }
  int Number() const { return line_; }
  std::string_view Rest() const { return s_.substr(at_); }

  // The next line without its end; false at the end of the file.
  bool Next(std::string_view& text) {
    if (AtEnd()) return false;
    // Counted only when a line is really there, so an error at the end of the file names the last
    // line read.
    ++line_;
    const size_t end = s_.find('\n', at_);
    size_t stop = end == std::string_view::npos ? s_.size() : end;
    lastHadEnd_ = end != std::string_view::npos;
    text = s_.substr(at_, stop - at_);
    // A CR is part of the line end only when LF follows; a lone CR at the end of the file stays in
    // the text.
    if (!text.empty() && text.back() == '\r' && lastHadEnd_) text.remove_suffix(1);
    at_ = lastHadEnd_ ? end + 1 : s_.size();
    return true;
  }

  // The next line when it holds exactly `prefix` and `count` bytes of any
  // value (line ends among them included) before its end.  False, with
  // nothing consumed, when it does not.
  bool NextFixed(std::string_view prefix, size_t count, std::string_view& field) {
    const std::string_view rest = Rest();
    if (!rest.starts_with(prefix) || rest.size() < prefix.size() + count) return false;
    // What follows the field must be a line end or the end of the file. Anything else means the
    // field does not have this length, and the caller may still read the line with Next.
    const std::string_view after = rest.substr(prefix.size() + count);
    size_t endLength = 0;
    if (after.starts_with("\r\n")) {
      endLength = 2;
    } else if (after.starts_with("\n")) {
      endLength = 1;
    } else if (!after.empty()) {
      return false;
    }
    field = rest.substr(prefix.size(), count);
    ++line_;
    // Line feeds inside the field count too, so later messages give the line number a text editor
    // would show.
    for (char c : field) line_ += c == '\n' ? 1 : 0;
    at_ += prefix.size() + count + endLength;
    lastHadEnd_ = endLength > 0;
    return true;
  }

  bool LastHadEnd() const { return lastHadEnd_; }

 private:
  std::string_view s_;
  size_t at_ = 0;
  int line_ = 0;
  bool lastHadEnd_ = true;
};

std::optional<int64_t> ParseInt(std::string_view text) {
  // Eighteen characters always fit in 64 bits, so from_chars cannot overflow here.
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t v = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (*first == '+') return std::nullopt;
  const auto [end, ec] = std::from_chars(first, last, v);
  // The whole text must be the number: "12a" stops at the a and is refused. A leading minus is
  // accepted, so callers check the range themselves.
  if (ec != std::errc() || end != last) return std::nullopt;
  return v;
}

// The words of a text between blanks.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    const size_t begin = at;
    while (at < text.size() && text[at] != ' ') ++at;
    // Blanks at the end of the text leave an empty stretch here, which is not a word.
    if (at > begin) words.push_back(text.substr(begin, at - begin));
  }
  return words;
}

// The next word of `text` between blanks, taken off its front; empty at the end.
std::string_view NextWord(std::string_view& text) {
  size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  const size_t begin = at;
  while (at < text.size() && text[at] != ' ') ++at;
  const std::string_view word = text.substr(begin, at - begin);
  text.remove_prefix(at);
  return word;
}

// Exactly five numbers between blanks, each in its range [low, high].
bool FiveNumbers(std::string_view text, const int64_t (&low)[5], const int64_t (&high)[5],
                 int64_t (&out)[5]) {
  for (int i = 0; i < 5; ++i) {
    // When the words run out, NextWord gives an empty one, which ParseInt refuses, so too few
    // numbers fail here. On failure `out` may be partly filled.
    const auto n = ParseInt(NextWord(text));
    if (!n || *n < low[i] || *n > high[i]) return false;
    out[i] = *n;
  }
  return NextWord(text).empty();
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  // Control bytes become '?' so that a quoted line cannot break up the message. The unsigned type
  // matters: with a signed char, bytes from 0x80 up would compare below 0x20 and be replaced as
  // well.
  for (unsigned char c : text.substr(0, 60)) out += c < 0x20 || c == 0x7F ? '?' : char(c);
  return out + (text.size() > 60 ? "...\"" : "\"");
}

// Splits "D.M.YYYY. hh:mm:ss" into its six numbers.
std::optional<ShownTime> ParseShownTime(std::string_view text) {
  // Checks only the shape and a broad range; the callers decide which values make sense.
  // "5.3.2024. 07:08:09" gives 5, 3, 2024, 7, 8, 9.
  const std::vector<std::string_view> w = Words(text);
  if (w.size() != 2 || !w[0].ends_with('.')) return std::nullopt;
  std::string_view date = w[0].substr(0, w[0].size() - 1);
  int64_t parts[6];
  for (int i = 0; i < 3; ++i) {
    const size_t dot = date.find('.');
    // The first two parts must be followed by a dot and the third must not, so both "5.3." and
    // "5.3.2024.1." are refused.
    if ((dot == std::string_view::npos) != (i == 2)) return std::nullopt;
    const auto v = ParseInt(date.substr(0, dot));
    if (!v) return std::nullopt;
    parts[i] = *v;
    date = dot == std::string_view::npos ? std::string_view() : date.substr(dot + 1);
  }
  std::string_view clock = w[1];
  for (int i = 3; i < 6; ++i) {
    const size_t colon = clock.find(':');
    if ((colon == std::string_view::npos) != (i == 5)) return std::nullopt;
    const auto v = ParseInt(clock.substr(0, colon));
    if (!v || *v < 0) return std::nullopt;
    parts[i] = *v;
    clock = colon == std::string_view::npos ? std::string_view() : clock.substr(colon + 1);
  }
  // Refuses negative date parts, which ParseInt lets through, and keeps each value small enough
  // for the casts to int below.
  for (int64_t v : parts)
    if (v < 0 || v > 99999) return std::nullopt;
  return ShownTime{int(parts[0]), int(parts[1]), int(parts[2]),
                   int(parts[3]), int(parts[4]), int(parts[5])};
}

// Reads the file; on failure sets `error` and returns false.
class Reader {
 public:
  // Only references to `out` and `error` and a view of the bytes are kept, so all three must
  // outlive the reader.
  Reader(std::string_view bytes, File& out, Diagnostic& error)
      : lines_(bytes), out_(out), error_(error) {}

  bool Run() {
    // The order is that of the file: the steps share one position in lines_, and && stops at the
    // first that fails.
    return Header() && Number() && User() && Start() && ReadOut() && Source() && Dose() &&
           Count() && CalibrationLine() && Records();
  }

 private:
  bool Fail(const std::string& text) {
    // The number is that of the last line taken, which is the offending one once a step has read
    // it.
    error_ = {lines_.Number(), text};
    return false;
  }
  bool Expect(std::string_view prefix, std::string_view& rest, const char* what) {
    // The line is consumed even when the prefix turns out wrong, so a mismatch is reported at that
    // line and cannot be retried with another prefix.
    if (!lines_.Next(rest)) return Fail(std::string("the file ends before ") + what);
    if (!rest.starts_with(prefix)) {
      return Fail(std::string("expected ") + what + " (" + Quoted(prefix) + "), found " +
                  Quoted(rest));
    }
    rest.remove_prefix(prefix.size());
    return true;
  }

  bool Header() {
    std::string_view line;
    if (!lines_.Next(line)) return Fail("not a data file: the file is empty");
    // Looks ahead at the second line without consuming it; Number() reads it next.
    if (!line.empty() || !lines_.Rest().starts_with(kNumberPrefix)) {
      error_ = {
          1, "not a data file: it does not begin with an empty line and " + Quoted(kNumberPrefix)};
      return false;
    }
    return true;
  }

  bool Number() {
    std::string_view rest;
    if (!Expect(kNumberPrefix, rest, "the dosimeter number")) return false;
    const auto v = ParseInt(rest);
    // Older writers showed the number as signed 16 bits: -1 is 65535.
    if (!v || *v < -32768 || *v > 65535)
      return Fail("the dosimeter number " + Quoted(rest) + " is no number from 0 to 65535");
    out_.summary.dosimeter = static_cast<uint16_t>(*v < 0 ? *v + 65536 : *v);
    return true;
  }

  bool User() {
    std::string_view name;
    // Tried first because a full-length name may contain line ends, which Next would split. A
    // failed try consumes nothing, so Expect below sees the same line.
    if (lines_.NextFixed(kUserPrefix, kUserLength, name)) {
      out_.summary.userBytes = std::string(name);
      return true;
    }
    std::string_view rest;
    if (!Expect(kUserPrefix, rest, "the user name")) return false;
    if (rest.size() > kUserLength) {
      return Fail("the user name has " + std::to_string(rest.size()) + " bytes, at most " +
                  std::to_string(kUserLength) + " fit the instrument");
    }
    // A shorter name is accepted as it stands, without padding, and only noted.
    out_.notes.push_back({lines_.Number(), "the user name has " + std::to_string(rest.size()) +
                                               " bytes instead of " + std::to_string(kUserLength)});
    out_.summary.userBytes = std::string(rest);
    return true;
  }

  bool Start() {
    std::string_view rest;
    if (!Expect(kStartPrefix, rest, "the start time")) return false;
    const auto t = ParseShownTime(rest);
    // The instrument's year is a byte counted from 1900: 2024 becomes 124, and the last year that
    // fits is 2155.
    const int year = t ? t->year - 1900 : -1;
    // Each part need only fit its byte. Month 13 passes, unlike in the read-out time, so odd start
    // bytes can still be read.
    if (!t || year < 0 || year > 255 || t->month > 255 || t->day > 255 || t->hour > 255 ||
        t->minute > 255 || t->second > 255) {
      return Fail("the start time " + Quoted(rest) + " is no D.M.YYYY. hh:mm:ss of the instrument");
    }
    out_.summary.start = {static_cast<uint8_t>(year),      static_cast<uint8_t>(t->month),
                          static_cast<uint8_t>(t->day),    static_cast<uint8_t>(t->hour),
                          static_cast<uint8_t>(t->minute), static_cast<uint8_t>(t->second)};
    return true;
  }

  bool ReadOut() {
    std::string_view rest;
    if (!Expect(kReadOutPrefix, rest, "the read-out time")) return false;
    const auto t = ParseShownTime(rest);
    // Here the parts must look like a calendar time, though the day is not matched to the month.
    // Second 60 is accepted.
    if (!t || t->month < 1 || t->month > 12 || t->day < 1 || t->day > 31 || t->hour > 23 ||
        t->minute > 59 || t->second > 60) {
      return Fail("the read-out time " + Quoted(rest) + " is no D.M.YYYY. hh:mm:ss");
    }
    out_.summary.readOut = *t;
    return true;
  }

  bool Source() {
    std::string_view rest;
    if (!Expect(kSourcePrefix, rest, "the calibration source")) return false;
    out_.summary.source = std::string(rest);
    return true;
  }

  bool Dose() {
    std::string_view rest;
    if (!Expect(kDosePrefix, rest, "the total dose")) return false;
    const std::vector<std::string_view> w = Words(rest);
    const bool usv = w.size() == 4 && w[1] == "uSv";
    const bool mr = w.size() == 4 && (w[1] == "mR" || w[1] == "uGy/10");
    // Without exactly four words both unit flags are false, so the test below stops before it
    // reaches w[3].
    const auto impulses = w.size() == 4 ? ParseInt(w[2]) : std::nullopt;
    // The total is a 24-bit count, at most 16777215. The dose needs one decimal in uSv and two in
    // the older unit.
    if ((!usv && !mr) || w[3] != "impulsa" || !impulses || *impulses < 0 || *impulses > 0xFFFFFF ||
        !ValidDose(w[0], usv ? 1 : 2)) {
      return Fail("the total dose " + Quoted(rest) +
                  " is no \"DOSE uSv|mR IMPULSES impulsa\" of the instrument");
    }
    out_.summary.unit = usv ? Unit::Usv : Unit::Mr;
    // Kept as the text of the file; it is not compared with the impulses here.
    out_.summary.doseText = std::string(w[0]);
    out_.summary.totalImpulses = static_cast<int32_t>(*impulses);
    out_.summary.doseLine = lines_.Number();
    return true;
  }

  static bool ValidDose(std::string_view text, size_t decimals) {
    const size_t point = text.find('.');
    if (point == std::string_view::npos || text.size() - point - 1 != decimals) return false;
    // ParseInt would take the minus in "1.-5", so the sign after the point is refused separately.
    // A missing whole part, as in ".50", fails as an empty number.
    return ParseInt(text.substr(0, point)).has_value() &&
           ParseInt(text.substr(point + 1)).has_value() && text[point + 1] != '-';
  }

  bool Count() {
    std::string_view line;
    if (!lines_.Next(line)) return Fail("the file ends before the record count");
    out_.summary.countLine = lines_.Number();
    // This line replaces the count line, so the count and counter keep their defaults.
    if (line == kStandalone) {
      out_.summary.keepsRecords = false;
      return true;
    }
    const size_t middle = line.find(kCountMiddle);
    // The count stands between the two leading blanks and the middle text: "  120 zapisa u
    // memoriji  Brojac: 121" gives 120, with "121" as the counter.
    const auto count = line.starts_with("  ") && middle != std::string_view::npos
                           ? ParseInt(line.substr(2, middle - 2))
                           : std::nullopt;
    const std::string_view counter =
        middle == std::string_view::npos ? "" : line.substr(middle + kCountMiddle.size());
    if (!count || *count < 0 || *count > 65535 ||
        (counter != "krivi" && !ParseInt(counter).has_value())) {
      return Fail("expected the record count (\"  N zapisa u memoriji  Brojac: M\"), found " +
                  Quoted(line));
    }
    // Stored as written; Records() numbers the record lines on its own and does not consult it.
    out_.summary.storedRecords = static_cast<int>(*count);
    out_.summary.deviceCounter = std::string(counter);
    return true;
  }

  bool CalibrationLine() {
    std::string_view rest;
    if (!Expect(kCalibrationPrefix, rest, "the calibration line")) return false;
    int64_t v[5] = {};
    constexpr int64_t kLow[5] = {0, 0, 0, 0, 0};
    constexpr int64_t kHigh[5] = {65535, 65535, 65535, 65535, 65535};
    if (!FiveNumbers(rest, kLow, kHigh, v))
      return Fail("the calibration line " + Quoted(rest) + " is not five numbers");
    Calibration& c = out_.calibration;
    c = {int32_t(v[0]), int32_t(v[1]), int32_t(v[2]),
         int32_t(v[3]), int32_t(v[4]), lines_.Number()};
    return true;
  }

  bool Records() {
    std::string_view line;
    // Runs to the end of the file, so no record lines at all is valid, while a blank line between
    // records has no colon and fails.
    while (lines_.Next(line)) {
      const size_t colon = line.find(':');
      // Leading blanks are dropped because the writer formats the number to a width of 3, and
      // ParseInt takes no blanks.
      const auto number =
          colon == std::string_view::npos ? std::nullopt : ParseInt(Trimmed(line.substr(0, colon)));
      const std::string_view rest = colon == std::string_view::npos ? "" : line.substr(colon + 1);
      int64_t v[5] = {};
      // The limits are those of the record's bytes: signed 16-bit hours, one byte each for
      // minutes, seconds and kind, and 24 bits for the total. Within them RecordLine::Record()
      // loses nothing.
      constexpr int64_t kLow[5] = {-32768, 0, 0, 0, 0};
      constexpr int64_t kHigh[5] = {32767, 255, 255, 0xFFFFFF, 255};
      if (!number || !FiveNumbers(rest, kLow, kHigh, v)) {
        return Fail("not a record line (\"N: HOURS MIN SEC TOTAL BYTE7\"): " + Quoted(line));
      }
      // Numbers must run 1, 2, 3 without a gap, so a missing or doubled line is caught at once.
      const int expected = static_cast<int>(out_.records.size()) + 1;
      if (*number != expected) {
        return Fail("record number " + std::to_string(*number) + " where " +
                    std::to_string(expected) + " was due");
      }
      out_.records.push_back(
          {expected, int(v[0]), int(v[1]), int(v[2]), int32_t(v[3]), int(v[4]), lines_.Number()});
    }
    // Only a note, since the last line did parse; but a number cut in its digits would parse too.
    if (!lines_.LastHadEnd()) {
      out_.notes.push_back(
          {lines_.Number(), "the last line has no line end: the file may be cut short"});
    }
    return true;
  }

  static std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
  }

  Lines lines_;
  File& out_;
  Diagnostic& error_;
};

}  // namespace

EventRecord RecordLine::Record() const {
  EventRecord r;
  const auto h = static_cast<uint16_t>(hours);  // the signed field's 16 bits
  // High byte first: hours -2 become FF FE, and a total of 70000 becomes 01 11 70.
  r.bytes = {static_cast<uint8_t>(h >> 8),      static_cast<uint8_t>(h),
             static_cast<uint8_t>(minutes),     static_cast<uint8_t>(seconds),
             static_cast<uint8_t>(total >> 16), static_cast<uint8_t>(total >> 8),
             static_cast<uint8_t>(total),       static_cast<uint8_t>(kind)};
  return r;
}

bool ReadFile(std::string_view bytes, File& out, Diagnostic& error) {
  // Clears what an earlier read left in `out`. After a failure it holds the parts read before the
  // failing step, so use it only when the result is true.
  out = File{};
  return Reader(bytes, out, error).Run();
}

}  // namespace dz::kex
