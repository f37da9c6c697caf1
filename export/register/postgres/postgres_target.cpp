#include "export/register/postgres/postgres_target.h"

#include <libpq-fe.h>

#include <cctype>
#include <cstring>
#include <memory>

namespace dz::kex {

const char kPasswordArgumentWarning[] =
    "a password on the command line can be read by the other users of this machine while the "
    "program runs: keep it in libpq's password file (PGPASSFILE) or a service file "
    "(PGSERVICEFILE) instead";

namespace {

bool StartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

bool IsUri(const std::string& t) {
  return StartsWith(t, "postgresql://") || StartsWith(t, "postgres://");
}

using Options = std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)>;

// libpq's reading of a connection string: every option libpq knows, each with
// the value the string gives it (null when it gives none).  Null with libpq's
// message when it cannot read the string.
Options Parse(const std::string& target, std::string& message) {
  char* error = nullptr;
  Options options(PQconninfoParse(target.c_str(), &error), PQconninfoFree);
  if (error) {
    message = error;
    PQfreemem(error);
  }
  return options;
}

bool IsKeyword(const std::string& word) {
  std::string ignored;
  const Options all = Parse("", ignored);
  for (const PQconninfoOption* o = all.get(); o && o->keyword; ++o)
    if (word == o->keyword) return true;
  return false;
}

// A keyword string begins with a keyword libpq knows and its '='.
bool IsKeywordString(const std::string& t) {
  size_t at = 0;
  while (at < t.size() && std::isspace(static_cast<unsigned char>(t[at]))) ++at;
  const size_t wordStart = at;
  while (at < t.size() && (std::isalnum(static_cast<unsigned char>(t[at])) || t[at] == '_')) ++at;
  const std::string word = t.substr(wordStart, at - wordStart);
  while (at < t.size() && std::isspace(static_cast<unsigned char>(t[at]))) ++at;
  return !word.empty() && at < t.size() && t[at] == '=' && IsKeyword(word);
}

// libpq's message with every quoted part left out: its messages about a
// string it cannot read quote pieces of it, which may be pieces of the
// password.
std::string WithoutQuotedParts(const std::string& message) {
  std::string out;
  bool quoted = false;
  for (char c : message) {
    if (c == '"') {
      out += quoted ? "...\"" : "\"";
      quoted = !quoted;
    } else if (!quoted) {
      out += c == '\n' ? ' ' : c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Where libpq's URI reader ends the host list and the database name: a '@'
// there is the rest of a user part whose password holds a '@' or '/' that
// is not percent-encoded, and libpq would take it for a host or a database
// (and say so in its messages).  A '?' there libpq reads as the password's.
bool UriSplitsItsPassword(const std::string& uri) {
  const size_t start = uri.find("://") + 3;
  size_t netloc = uri.find_first_of("@/", start);
  netloc = netloc != std::string::npos && uri[netloc] == '@' ? netloc + 1 : start;
  const size_t hostsEnd = std::min(uri.find_first_of("/?", netloc), uri.size());
  if (uri.find('@', netloc) < hostsEnd) return true;
  if (hostsEnd >= uri.size() || uri[hostsEnd] != '/') return false;
  const size_t pathEnd = std::min(uri.find('?', hostsEnd), uri.size());
  return uri.find('@', hostsEnd) < pathEnd;
}

bool AllDigits(const std::string& list) {
  for (char c : list)
    if (c != ',' && !std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> items;
  size_t at = 0;
  for (;;) {
    const size_t comma = list.find(',', at);
    items.push_back(list.substr(at, comma - at));
    if (comma == std::string::npos) return items;
    at = comma + 1;
  }
}

// host:port of each host libpq tries, a port given once applying to all.
std::string HostsShown(const PgTargetParts& p) {
  const std::vector<std::string> hosts = Split(p.host), ports = Split(p.port);
  std::string shown;
  for (size_t i = 0; i < hosts.size(); ++i) {
    if (i > 0) shown += ',';
    const std::string& host = hosts[i];
    shown += host.find(':') != std::string::npos ? "[" + host + "]" : host;
    const std::string& port = ports.size() == hosts.size() ? ports[i] : ports.back();
    if (!port.empty()) shown += ":" + port;
  }
  return shown;
}

std::string Shown(const PgTargetParts& p) {
  std::string shown = HostsShown(p);
  if (!p.database.empty()) shown += "/" + p.database;
  if (!p.user.empty()) shown = p.user + (shown.empty() ? "" : "@") + shown;
  if (!p.service.empty()) shown += (shown.empty() ? "service=" : " service=") + p.service;
  return shown.empty() ? "the default PostgreSQL server" : shown;
}

}  // namespace

bool IsPostgresTarget(const std::string& target) {
  return IsUri(target) || IsKeywordString(target);
}

bool ReadPgTarget(const std::string& target, PgTargetParts& parts, std::string& problem) {
  parts = PgTargetParts{};
  std::string message;
  const Options options = Parse(target, message);
  if (!options) {
    problem = "libpq cannot read the connection: " + WithoutQuotedParts(message);
    return false;
  }
  std::string hostaddr;
  for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
    if (!o->val) continue;
    const std::string key = o->keyword, value = o->val;
    if (key == "password" || key == "sslpassword") {
      if (!value.empty()) parts.secrets.push_back(value);
    } else if (key == "user") {
      parts.user = value;
    } else if (key == "host") {
      parts.host = value;
    } else if (key == "hostaddr") {
      hostaddr = value;
    } else if (key == "port") {
      parts.port = value;
    } else if (key == "dbname") {
      parts.database = value;
    } else if (key == "service") {
      parts.service = value;
    }
  }
  if (parts.host.empty()) parts.host = hostaddr;
  if (IsUri(target) && UriSplitsItsPassword(target)) {
    problem =
        "the URI's user part holds a '@' or '/' that is not percent-encoded (write them %40 "
        "and %2F)";
  } else if (!AllDigits(parts.port)) {
    problem = "its port is not a number";
  } else if (parts.database.find('=') != std::string::npos || IsUri(parts.database)) {
    problem = "its database name is a connection string of its own";
  } else {
    return true;
  }
  parts = PgTargetParts{};
  return false;
}

std::string ShownTarget(const std::string& target) {
  if (!IsPostgresTarget(target)) return target;
  PgTargetParts parts;
  std::string problem;
  if (!ReadPgTarget(target, parts, problem)) return "a PostgreSQL connection that cannot be read";
  return Shown(parts);
}

bool HoldsPassword(const std::string& target) {
  if (!IsPostgresTarget(target)) return false;
  PgTargetParts parts;
  std::string problem;
  return !ReadPgTarget(target, parts, problem) || !parts.secrets.empty();
}

bool HidePasswordArguments(int count, char** args) {
  bool found = false;
  for (int i = 0; i < count; ++i) {
    if (!HoldsPassword(args[i])) continue;
    const std::string shown = ShownTarget(args[i]);
    const size_t room = std::strlen(args[i]);
    const size_t kept = std::min(room, shown.size());
    std::memcpy(args[i], shown.data(), kept);
    std::memset(args[i] + kept, 0, room - kept);
    found = true;
  }
  return found;
}

std::string CleanMessage(std::string message, const std::vector<std::string>& secrets) {
  for (char& c : message)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  while (!message.empty() && message.back() == ' ') message.pop_back();
  std::string single;
  for (char c : message)
    if (!(c == ' ' && !single.empty() && single.back() == ' ')) single += c;
  for (const std::string& secret : secrets) {
    for (size_t at = single.find(secret); at != std::string::npos; at = single.find(secret, at + 3))
      single.replace(at, secret.size(), "***");
  }
  return single;
}

}  // namespace dz::kex
