#include "sim_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "model/civil_time.h"

namespace dz::sim {
namespace {

bool ParseInteger(const char* text, int64_t lo, int64_t hi, int64_t& out) {
  if (!text || !*text) return false;
  char* end = nullptr;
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
  if (errno != 0 || *end != '\0' || !(v >= lo && v <= hi)) return false;
  out = v;
  return true;
}

// YYYY-MM-DD, optionally followed by T or a blank and HH:MM or HH:MM:SS.
bool ParseDate(const std::string& text, DateTime& out) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) != 3) return false;
  std::string rest = text.substr(static_cast<size_t>(used));
  if (!rest.empty()) {
    if (rest[0] != 'T' && rest[0] != ' ') return false;
    rest = rest.substr(1);
    int n = 0;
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
  out = FromSecondsSinceEpoch(SecondsSinceEpoch(t));
  return out.day == d && out.month == mo;  // no 31 February
}

}  // namespace

bool HasCreationOptions(const SimOptions& o) {
  return o.firmware || o.connectReply || o.records || o.start || o.dosimeter || o.user;
}

bool ParseSimOptions(int argc, char** argv, SimOptions& out, std::string& error) {
  SimOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      for (int j = i + 1; j < argc; ++j) o.command.emplace_back(argv[j]);
      if (o.command.empty()) {
        error = "-- must be followed by a program to run";
        return false;
      }
      break;
    }
    // Options without a value.
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      continue;
    }
    if (arg == "--line-rate") {
      o.lineRate = true;
      continue;
    }
    if (arg == "--silent") {
      o.faults.silent = true;
      continue;
    }
    if (arg == "--init") {
      o.initOnly = true;
      continue;
    }
    // Options with a value, as "--name value" or "--name=value".
    std::string name = arg, value;
    bool hasValue = false;
    if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    }
    static constexpr const char* kValued[] = {
        "--firmware",    "--connect-reply", "--records",         "--start",
        "--dosimeter",   "--user",          "--state",           "--link",
        "--log",         "--rate",          "--record-interval", "--special-every",
        "--seed",        "--drop",          "--corrupt",         "--delay-ms",
        "--stall-after", "--hangup-after"};
    bool known = false;
    for (const char* k : kValued) known = known || name == k;
    if (!known) {
      error = "unknown option " + arg;
      return false;
    }
    if (!hasValue) {
      if (i + 1 >= argc) {
        error = name + " needs a value";
        return false;
      }
      value = argv[++i];
    }
    const char* v = value.c_str();
    int64_t n = 0;
    double x = 0;
    auto bad = [&](const char* what) {
      error = name + " wants " + what + ", not \"" + value + "\"";
      return false;
    };
    if (name == "--firmware" || name == "--connect-reply") {
      if (!ParseInteger(v, 0, 255, n)) return bad("a number from 0 to 255");
      (name == "--firmware" ? o.firmware : o.connectReply) = static_cast<int>(n);
    } else if (name == "--records") {
      if (!ParseInteger(v, 0, 4064, n)) return bad("a number from 0 to 4064");
      o.records = static_cast<int>(n);
    } else if (name == "--start") {
      DateTime t;
      if (!ParseDate(value, t)) return bad("a date YYYY-MM-DD[THH:MM[:SS]] from 1900 to 2155");
      o.start = t;
    } else if (name == "--dosimeter") {
      if (!ParseInteger(v, 0, 65535, n)) return bad("a number from 0 to 65535");
      o.dosimeter = static_cast<int>(n);
    } else if (name == "--user") {
      if (value.size() > 16) return bad("a name of at most 16 characters");
      o.user = value;
    } else if (name == "--state") {
      o.statePath = value;
    } else if (name == "--link") {
      o.linkPath = value;
    } else if (name == "--log") {
      o.logPath = value;
    } else if (name == "--rate") {
      if (!ParseReal(v, 0, 100000, x)) return bad("a dose rate in uSv/h from 0 to 100000");
      o.rateUsvPerHour = x;
    } else if (name == "--record-interval") {
      if (!ParseInteger(v, 0, 86400, n) || (n > 0 && n < 60)) {
        return bad("0 (no records) or seconds from 60 to 86400");
      }
      o.recordIntervalSeconds = static_cast<int>(n);
    } else if (name == "--special-every") {
      if (!ParseReal(v, 0, 100000, x)) return bad("hours (0: no special records)");
      o.specialEveryHours = x;
    } else if (name == "--seed") {
      if (!ParseInteger(v, 0, INT64_MAX, n)) return bad("a number");
      o.seed = static_cast<uint64_t>(n);
    } else if (name == "--drop" || name == "--corrupt") {
      if (!ParseReal(v, 0, 1, x)) return bad("a probability from 0 to 1");
      (name == "--drop" ? o.faults.drop : o.faults.corrupt) = x;
    } else if (name == "--delay-ms") {
      if (!ParseInteger(v, 0, 60000, n)) return bad("milliseconds from 0 to 60000");
      o.faults.delayMs = static_cast<int>(n);
    } else if (name == "--stall-after" || name == "--hangup-after") {
      if (!ParseInteger(v, 1, INT64_MAX, n)) return bad("a number of bytes, 1 or more");
      (name == "--stall-after" ? o.faults.stallAfter : o.faults.hangupAfter) = n;
    }
  }
  if (o.initOnly && o.statePath.empty()) {
    error = "--init needs --state FILE";
    return false;
  }
  o.faults.seed = o.seed;
  out = o;
  return true;
}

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
  --user NAME          user name, at most 16 characters (default "Horvat Ivan")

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

  -- PROGRAM [ARG]...  run PROGRAM with DOZIMETAR_COM1 set to the device and
                       stop when it ends, with its exit code
  --help               show this text
)";
}

}  // namespace dz::sim
