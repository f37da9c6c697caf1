/*
 * Turns the command line into a SimOptions by way of a table that pairs each option name with a
 * function to check and store its value. ParseSimOptions walks the arguments, finds each name in
 * kOptions and calls its apply, which leans on the Parse and Take helpers for syntax and ranges.
 * An apply function answers null for success or a phrase that goes into the error message. Results
 * gather in a local object and reach the caller only when the whole line has been accepted.
 */
#include "sim_options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "model/civil_time.h"
#include "text/cp852.h"

namespace dz::sim {
namespace {

// Accepts the text only if strtoll uses all of it and the number lies in lo..hi, so "12x" and an
// empty string are refused. On failure out keeps its old value.
bool ParseInteger(const char* text, int64_t lo, int64_t hi, int64_t& out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so a leftover error would
  // spoil a good number.
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool ParseReal(const char* text, double lo, double hi, double& out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  // The range test is written as a negated "inside" so that NaN, which strtod accepts and which
  // fails every comparison, is refused too.
  if (errno != 0 || *end != '\0' || !(v >= lo && v <= hi)) return false;
  out = v;
  return true;
}

// YYYY-MM-DD, optionally followed by T or a blank and HH:MM or HH:MM:SS.
bool ParseDate(const std::string& text, DateTime& out) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
  // The %n stores how many characters were read and does not count towards the result, hence 3.
  // For "2026-12-22T09:05" used is 10 and the rest starts at the T.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) != 3) return false;
  std::string rest = text.substr(static_cast<size_t>(used));
  if (!rest.empty()) {
    if (rest[0] != 'T' && rest[0] != ' ') return false;
    rest = rest.substr(1);
    int n = 0;
    // The longer form is tried first. Comparing n with the length refuses trailing text:
    // "09:05:03x" reads three numbers but n is 8 and the size 9, and the shorter form stops at 5.
    if (std::sscanf(rest.c_str(), "%2d:%2d:%2d%n", &h, &mi, &s, &n) == 3 &&
        static_cast<size_t>(n) == rest.size()) {
    } else if (std::sscanf(rest.c_str(), "%2d:%2d%n", &h, &mi, &n) == 2 &&
               static_cast<size_t>(n) == rest.size()) {
      s = 0;
    } else {
      return false;
    }
  }
  // The start time is stored as year - 1900 in one byte.
  if (y < 1900 || y > 2155 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 ||
      h < 0 || mi < 0 || s < 0) {
    return false;
  }
  const DateTime t{y, mo, d, 0, h, 0, mi, s, 0};
  // out is written before the day is checked, so it may hold another date when the result is
  // false. The --start entry copies it into the options only after success.
  out = FromSecondsSinceEpoch(SecondsSinceEpoch(t));
  return out.day == d && out.month == mo;  // no 31 February
}

// One option of the command line: its name, whether a value follows (as
// "--name value" or "--name=value"), and how the value is taken.  `apply`
// returns null when it took the value, else what the option wants instead.
struct OptionSpec {
  const char* name;
  // For a flag this is false and apply receives an empty string.
  bool takesValue;
  // A plain function pointer, so the lambdas in the table cannot capture anything. The returned
  // phrase follows the word "wants" in the message and must outlive the call, as string literals
  // do.
  const char* (*apply)(const std::string& value, SimOptions& o);
};

const char* TakeInt(const std::string& value, int64_t lo, int64_t hi, int& out, const char* wants) {
  int64_t n = 0;
  if (!ParseInteger(value.c_str(), lo, hi, n)) return wants;
  // The cast loses nothing as long as callers pass bounds that fit an int; the largest used here
  // is 86400.
  out = static_cast<int>(n);
  return nullptr;
}

const char* TakeOptionalInt(const std::string& value, int64_t lo, int64_t hi,
                            std::optional<int>& out, const char* wants) {
  // Parsing into a plain int first leaves the optional empty when the value is refused.
  int n = 0;
  if (const char* bad = TakeInt(value, lo, hi, n, wants)) return bad;
  out = n;
  return nullptr;
}

const char* TakeReal(const std::string& value, double lo, double hi, double& out,
                     const char* wants) {
  return ParseReal(value.c_str(), lo, hi, out) ? nullptr : wants;
}

const char* TakeByteCount(const std::string& value, int64_t& out) {
  return ParseInteger(value.c_str(), 1, INT64_MAX, out) ? nullptr : "a number of bytes, 1 or more";
}

// N or N:XOR, N counted from 1; XOR in decimal or as 0x.. (0xFF when left out).
bool ParseChosenByte(const std::string& text, ChosenByte& out) {
  const size_t colon = text.find(':');
  // Without a colon, substr(0, npos) yields the whole text, so N alone and N:XOR share this line.
  if (!ParseInteger(text.substr(0, colon).c_str(), 1, INT64_MAX, out.number)) return false;
  out.xorMask = 0xFF;
  if (colon == std::string::npos) return true;
  std::string mask = text.substr(colon + 1);
  int64_t m = 0;
  bool ok = false;
  // A bare "0x" is too short for this branch and goes to the decimal one, which refuses it at the
  // x.
  if (mask.size() > 2 && mask[0] == '0' && (mask[1] == 'x' || mask[1] == 'X')) {
    char* end = nullptr;
    errno = 0;
    m = std::strtoll(mask.c_str() + 2, &end, 16);
    // strtoll would also take a sign or leading blanks, so the first character after 0x must be a
    // hex digit; this turns away "0x-5".
    ok = errno == 0 && *end == '\0' && std::isxdigit(static_cast<unsigned char>(mask[2]));
  } else {
    ok = ParseInteger(mask.c_str(), 1, 255, m);
  }
  // The decimal branch has checked the range already; this catches hex such as 0x100. A mask of 0
  // is refused because XOR with it would leave the byte unchanged.
  if (!ok || m < 1 || m > 255) return false;
  out.xorMask = static_cast<uint8_t>(m);
  return true;
}

// Taking the member as a template argument gives each flag its own function with the signature
// apply needs.
template <bool SimOptions::*Member>
const char* SetFlag(const std::string&, SimOptions& o) {
  o.*Member = true;
  return nullptr;
}

// The text is stored unchecked. An empty value, as in "--link=", later counts as no link at all.
template <std::string SimOptions::*Member>
const char* SetText(const std::string& value, SimOptions& o) {
  o.*Member = value;
  return nullptr;
}

constexpr const char* kByteRange = "a number from 0 to 255";

// Names are matched whole, so the order of entries does not matter. When an option is repeated the
// last value wins, except for --drop-byte and --corrupt-byte, which add to a list.
const OptionSpec kOptions[] = {
    {"--help", false, SetFlag<&SimOptions::help>},
    {"-h", false, SetFlag<&SimOptions::help>},
    {"--line-rate", false, SetFlag<&SimOptions::lineRate>},
    {"--silent", false,
     [](const std::string&, SimOptions& o) -> const char* {
       o.faults.silent = true;
       return nullptr;
     }},
    {"--init", false, SetFlag<&SimOptions::initOnly>},
    {"--firmware", true,
     [](const std::string& v, SimOptions& o) {
       return TakeOptionalInt(v, 0, 255, o.firmware, kByteRange);
     }},
    {"--connect-reply", true,
     [](const std::string& v, SimOptions& o) {
       return TakeOptionalInt(v, 0, 255, o.connectReply, kByteRange);
     }},
    {"--records", true,
     [](const std::string& v, SimOptions& o) {
       // 4064 is the number of event records in the state file.
       return TakeOptionalInt(v, 0, 4064, o.records, "a number from 0 to 4064");
     }},
    {"--start", true,
     [](const std::string& v, SimOptions& o) -> const char* {
       DateTime t;
       if (!ParseDate(v, t)) return "a date YYYY-MM-DD[THH:MM[:SS]] from 1900 to 2155";
       o.start = t;
       return nullptr;
     }},
    {"--dosimeter", true,
     [](const std::string& v, SimOptions& o) {
       return TakeOptionalInt(v, 0, 65535, o.dosimeter, "a number from 0 to 65535");
     }},
    {"--user", true,
     [](const std::string& v, SimOptions& o) -> const char* {
       // The instrument stores the name in code page 852, one byte a letter.
       const std::optional<std::string> stored = Utf8ToCp852(v);
       if (!stored) return "a name in letters of code page 852 (the instrument's)";
       // Measured after the conversion, so the limit counts stored letters: 16 accented letters
       // that take 32 bytes in UTF-8 still fit.
       if (stored->size() > 16) return "a name of at most 16 characters";
       o.user = *stored;
       return nullptr;
     }},
    {"--state", true, SetText<&SimOptions::statePath>},
    {"--link", true, SetText<&SimOptions::linkPath>},
    {"--log", true, SetText<&SimOptions::logPath>},
    {"--rate", true,
     [](const std::string& v, SimOptions& o) {
       return TakeReal(v, 0, 100000, o.rateUsvPerHour, "a dose rate in uSv/h from 0 to 100000");
     }},
    {"--record-interval", true,
     [](const std::string& v, SimOptions& o) -> const char* {
       const char* wants = "0 (no records) or seconds from 60 to 86400";
       int s = 0;
       // TakeInt returns non-null for a bad value, which makes the first half true on failure. 0
       // and 60 pass; 59 is refused by the second half.
       if (TakeInt(v, 0, 86400, s, wants) || (s > 0 && s < 60)) return wants;
       o.recordIntervalSeconds = s;
       return nullptr;
     }},
    {"--special-every", true,
     [](const std::string& v, SimOptions& o) {
       return TakeReal(v, 0, 100000, o.specialEveryHours, "hours (0: no special records)");
     }},
    {"--seed", true,
     [](const std::string& v, SimOptions& o) -> const char* {
       int64_t n = 0;
       if (!ParseInteger(v.c_str(), 0, INT64_MAX, n)) return "a number";
       // The parsed number is never negative, so the conversion to unsigned keeps its value.
       o.seed = static_cast<uint64_t>(n);
       return nullptr;
     }},
    {"--drop", true,
     [](const std::string& v, SimOptions& o) {
       return TakeReal(v, 0, 1, o.faults.drop, "a probability from 0 to 1");
     }},
    {"--corrupt", true,
     [](const std::string& v, SimOptions& o) {
       return TakeReal(v, 0, 1, o.faults.corrupt, "a probability from 0 to 1");
     }},
    {"--drop-byte", true,
     [](const std::string& v, SimOptions& o) -> const char* {
       int64_t n = 0;
       // The phrase from TakeByteCount is replaced because this value is a position, not an
       // amount.
       if (TakeByteCount(v, n)) return "the number of a byte, 1 or more";
       o.faults.dropBytes.push_back(n);
       return nullptr;
     }},
    {"--corrupt-byte", true,
     [](const std::string& v, SimOptions& o) -> const char* {
       ChosenByte c;
       if (!ParseChosenByte(v, c)) return "N or N:XOR, a byte number 1 or more and a mask 1 to 255";
       o.faults.corruptBytes.push_back(c);
       return nullptr;
     }},
    {"--delay-ms", true,
     [](const std::string& v, SimOptions& o) {
       return TakeInt(v, 0, 60000, o.faults.delayMs, "milliseconds from 0 to 60000");
     }},
    {"--stall-after", true,
     [](const std::string& v, SimOptions& o) { return TakeByteCount(v, o.faults.stallAfter); }},
    {"--hangup-after", true,
     [](const std::string& v, SimOptions& o) { return TakeByteCount(v, o.faults.hangupAfter); }},
};

const OptionSpec* FindOption(const std::string& name) {
  for (const OptionSpec& spec : kOptions) {
    if (name == spec.name) return &spec;
  }
  return nullptr;
}

}  // namespace

bool HasCreationOptions(const SimOptions& o) {
  // Tests whether each optional was set, not its value, so "--records 0" counts as given.
  return o.firmware || o.connectReply || o.records || o.start || o.dosimeter || o.user;
}

bool ParseSimOptions(int argc, char** argv, SimOptions& out, std::string& error) {
  SimOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      // Everything after the -- belongs to the program, including words that look like options of
      // the simulator.
      o.command.assign(argv + i + 1, argv + argc);
      if (o.command.empty()) {
        error = "-- must be followed by a program to run";
        return false;
      }
      break;
    }
    std::string name = arg, value;
    bool inline_value = false;
    // Only arguments that begin with -- are split, and at the first equals sign, so "--log=a=b"
    // gives the value "a=b".
    if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inline_value = true;
    }
    const OptionSpec* spec = FindOption(name);
    // A flag with a value attached, such as "--init=1", is refused rather than having the value
    // ignored.
    if (!spec || (!spec->takesValue && inline_value)) {
      error = "unknown option " + arg;
      return false;
    }
    if (spec->takesValue && !inline_value) {
      if (i + 1 >= argc) {
        error = name + " needs a value";
        return false;
      }
      // The next argument is taken whatever it looks like: "--user --init" makes "--init" the name
      // and sets no flag.
      value = argv[++i];
    }
    if (const char* wants = spec->apply(value, o)) {
      error = name + " wants " + wants + ", not \"" + value + "\"";
      return false;
    }
  }
  // Checked after the loop so that --init and --state may come in either order.
  if (o.initOnly && o.statePath.empty()) {
    error = "--init needs --state FILE";
    return false;
  }
  // Copied once all arguments are read, so --seed reaches the faults wherever it stands on the
  // line.
  o.faults.seed = o.seed;
  out = o;
  return true;
}

// Ranges and defaults in this text are typed by hand, so a changed limit in kOptions has to be
// changed here as well.
std::string SimHelpText() {
  return R"(Usage: dozimetar-sim [OPTION]... [-- PROGRAM [ARG]...]
A simulated personal dosimeter on a pseudo-terminal.  The first line of
standard output is the device path; it serves until SIGTERM or SIGINT.

The instrument (used when no state file holds one yet):
  --firmware N         firmware version, 0..255 (default 126)
  --connect-reply N    reply to the connect probe, 0..255 (default 97;
                       248 and above invite safe mode)
  --records N          generated history of N records, 0..4064 (default 0)
  --start DATE         start of the measuring period, YYYY-MM-DD[THH:MM[:SS]]
                       (default: so that the history ends now)
  --dosimeter N        dosimeter number, 0..65535 (default 1234)
  --user NAME          user name, at most 16 letters of code page 852 (default
                       "Horvat Ivan")

Where it lives:
  --state FILE         load the instrument from FILE (created if missing) and
                       save it there after every change; the clock and
                       counters catch up with the time it was stopped
  --init               write the state file and end (needs --state)
  --link PATH          also make PATH a symbolic link to the device
  --log FILE           log every byte both ways with a time stamp

How it runs:
  --line-rate          pace bytes as the real line does: 9600 baud, 11 bits a
                       byte (1.146 ms), both directions
  --rate USV_H         dose rate at the detector in uSv/h (default 0.1)
  --record-interval S  an ordinary record every S seconds of running time,
                       60..86400, 0 for none (default 3600)
  --special-every H    mean hours between special records, 0 for none
                       (default 48)
  --seed N             seed of all randomness: history, impulses, faults

Faults on the bytes the instrument sends:
  --drop P             lose each byte with probability P
  --corrupt P          change each byte with probability P
  --delay-ms N         wait N ms more before each byte
  --stall-after N      after N bytes, the reply in progress stops (once)
  --silent             nothing the instrument sends reaches the line
  --hangup-after N     after N bytes, hang up the device; a new one comes up a
                       second later (new path on standard output, --link moved)
  --drop-byte N        lose the N-th byte the instrument sends, counted from 1
                       over everything it sends from its start (may be given
                       more than once)
  --corrupt-byte N[:XOR]  change the N-th byte the instrument sends (counted
                       the same way) to that byte XOR the mask, 1..255 in
                       decimal or 0x.. (default 0xFF); may be given more than
                       once

  -- PROGRAM [ARG]...  run PROGRAM with DOZIMETAR_COM1 set to the device and
                       stop when it ends, with its exit code
  --help               show this text
)";
}

}  // namespace dz::sim
