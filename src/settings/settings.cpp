/*
 * Turns the process environment and the command line into plain values for the start of the
 * program. ReadSettings fills in every default first and then lets each variable that is set and
 * usable override its own field, so a bad value costs a warning and not the run. The two Find
 * functions scan the arguments independently of each other and keep no state, so they can be
 * called in either order. HelpSwitchesText only builds a string, which leaves the printing to its
 * caller.
 */
#include "settings/settings.h"

#include <cstdlib>
#include <string_view>

namespace dz {

Settings ReadSettings(const EnvLookup& env, bool hasDisplay, std::string* warnings,
                      const DeviceDefaults& devices) {
  Settings s;
  s.com1 = devices.com1;
  s.com2 = devices.com2;
  s.lpt1 = devices.lpt1;
  s.lpt2 = devices.lpt2;
  // The default has to stand before DOZIMETAR_GRAPHICS is looked at, because an unset, empty or
  // unknown value there leaves this field untouched.
  s.graphics = hasDisplay ? GraphicsChoice::Window : GraphicsChoice::Png;
  // Appends one line per problem, so several bad variables are all reported; with a null
  // `warnings` the defaults still apply, silently.
  auto warn = [&](const std::string& text) {
    if (warnings) *warnings += text + "\r\n";
  };
  // An empty variable counts as unset and keeps the default. The value is copied into the string
  // at once, so the pointer from `env` is not held across the next lookup.
  auto text = [&](const char* name, std::string& out) {
    if (const char* v = env(name); v && *v) out = v;
  };
  text("DOZIMETAR_COM1", s.com1);
  text("DOZIMETAR_COM2", s.com2);
  text("DOZIMETAR_LPT1", s.lpt1);
  text("DOZIMETAR_LPT2", s.lpt2);
  text("DOZIMETAR_TRACE", s.traceFile);
  text("DOZIMETAR_WEB", s.makerWebAddress);
  if (const char* v = env("DOZIMETAR_RX_TIMEOUT_MS"); v && *v) {
    char* end = nullptr;
    const long ms = std::strtol(v, &end, 10);
    // The whole text must be a number in range: "250" is taken, while "250ms" stops at the m and
    // "abc" at its first letter, so both fail the end test. A number too big for long comes back
    // from strtol as its extreme value and fails the range test, which also makes the cast to int
    // lossless.
    if (end && *end == '\0' && ms >= 1 && ms <= 60000) {
      s.rxTimeoutMs = static_cast<int>(ms);
    } else {
      warn(std::string("DOZIMETAR_RX_TIMEOUT_MS=") + v +
           " is no time-out of 1 to 60000 ms; using 100");
    }
  }
  if (const char* v = env("DOZIMETAR_GRAPHICS"); v && *v) {
    // The view makes == compare characters instead of pointers. Case matters: "PNG" is warned
    // about and the default stays.
    const std::string_view g = v;
    if (g == "window")
      s.graphics = GraphicsChoice::Window;
    else if (g == "png")
      s.graphics = GraphicsChoice::Png;
    else if (g == "none")
      s.graphics = GraphicsChoice::None;
    else
      warn(std::string("DOZIMETAR_GRAPHICS=") + v + " is not window, png or none");
  }
  if (const char* v = env("DOZIMETAR_SOUND"); v && *v) {
    const std::string_view t = v;
    if (t == "off")
      s.sound = false;
    else if (t == "on")
      s.sound = true;
    else
      warn(std::string("DOZIMETAR_SOUND=") + v + " is not on or off");
  }
  return s;
}

InfoRequest FindInfoRequest(int argCount, char** args) {
  bool ports = false;
  for (int i = 0; i < argCount; ++i) {
    const std::string_view arg = args[i];
    // Returning here lets the first of --help and --version win, whereas --ports is only
    // remembered, so "--ports --version" gives Version.
    if (arg == "--help") return InfoRequest::Help;
    if (arg == "--version") return InfoRequest::Version;
    if (arg == "--ports") ports = true;
  }
  return ports ? InfoRequest::Ports : InfoRequest::None;
}

// Check `error` before `name`: with "--port COM5 --port" the second switch sets the error while
// `name` still holds COM5 from the first.
PortArgument FindPortArgument(int argCount, char** args) {
  PortArgument port;
  for (int i = 0; i < argCount; ++i) {
    if (std::string_view(args[i]) != "--port") continue;
    const std::string_view name = i + 1 < argCount ? args[i + 1] : "";
    // A following switch is not taken as the name, so "--port --station" reports an error instead
    // of looking for a port called --station.
    if (name.empty() || name.starts_with("--")) {
      port.error = "--port needs the name of the serial port";
      return port;
    }
    port.name = std::string(name);  // a later --port wins, as a later /2 does
    // Steps over the name just taken, so the scan goes on at the argument after it.
    ++i;
  }
  return port;
}

std::string HelpSwitchesText(const std::string& line) {
  // Adjacent literals join by themselves; the + is needed only around `line`, which appears twice,
  // so its wording must fit both sentences.
  return "Usage: dozimetar [--port NAME] [/2] [/640|/800|/1280] [/?]\n"
         "       dozimetar [--port NAME] [/2] --read-out [--safe] [--archive FILE [LEVELS]]\n"
         "       dozimetar [--port NAME] [/2] --station [--safe] [--archive FILE [LEVELS]\n"
         "                 [--reset-when-full PERCENT] [--allow-network-archive]]\n"
         "Reads out and sets up a personal electronic dosimeter on a " +
         line + ".\n\n" +
         "  /2         use COM2 instead of COM1 (TAB switches on the main screen)\n"
         "  /640 /800 /1280  resolution of the dose diagram (640x480 default)\n"
         "  /?         show the switches and go on\n"
         "  --ports    list the serial ports of this machine and how to choose one\n"
         "  --port NAME  the " +
         line +
         " NAME is COM1 for this run (ahead of\n"
         "             DOZIMETAR_COM1)\n"
         "  --read-out read out the instrument without keys: the data file and the dated\n"
         "             report in this folder, one summary line; exit code 0 saved,\n"
         "             3 no instrument, 4 transfer failed, 5 a file not saved,\n"
         "             6 saved and archived with a dose at a level, 7 not archived\n"
         "  --station  read out one dosimeter after another until ESC, each line in\n"
         "             STANICA.LOG\n"
         "  --safe     safe mode where the instrument offers it (--read-out, --station)\n"
         "  --archive FILE  also import each read-out into the dose archive FILE and\n"
         "             hold the wearer's month and year against the levels; the\n"
         "             station opens or makes it at its start and does not start,\n"
         "             exit code 8, when it cannot; an SQLite archive on a network\n"
         "             file system is refused\n"
         "  --allow-network-archive  open such an archive all the same, for this run\n"
         "  --limit MSV, --investigate MSV[,MONTH]  the levels (default 20; 6,0.5 mSv):\n"
         "             a dose at one says ISTRAZNA RAZINA or GRANICA DOSEGNUTA\n"
         "  --reset-when-full PERCENT  with --station --archive: reset the dose of an\n"
         "             instrument whose memory is at least PERCENT full, once its\n"
         "             read-out is in the archive\n"
         "  --help     this text\n"
         "  --version  the program's version\n\n";
}

}  // namespace dz
