#include "export/register/postgres/postgres_target.h"

#include <cctype>

namespace dz::kex {
namespace {

bool StartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

bool IsUri(const std::string& t) {
  return StartsWith(t, "postgresql://") || StartsWith(t, "postgres://");
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Where the URI's authority (user part and hosts) lies: [begin, end).
void Authority(const std::string& uri, size_t& begin, size_t& end) {
  begin = uri.find("://") + 3;
  end = uri.find_first_of("/?", begin);
  if (end == std::string::npos) end = uri.size();
}

// The span of the user part's password, ":secret" without the colon, in a
// URI; npos when it has none.
bool UriPasswordSpan(const std::string& uri, size_t& from, size_t& to) {
  size_t begin, end;
  Authority(uri, begin, end);
  const size_t at = uri.rfind('@', end == 0 ? 0 : end - 1);
  if (at == std::string::npos || at < begin) return false;
  const size_t colon = uri.find(':', begin);
  if (colon == std::string::npos || colon > at) return false;
  from = colon + 1;
  to = at;
  return true;
}

// A "password" keyword in a URI's query or a libpq keyword string: the
// span of its value, searching from `start`.
bool SettingPasswordSpan(const std::string& t, bool uri, size_t start, size_t& from, size_t& to,
                         size_t& keyFrom) {
  for (size_t at = t.find("password", start); at != std::string::npos;
       at = t.find("password", at + 1)) {
    const bool keyStart = at == 0 || (uri ? (t[at - 1] == '?' || t[at - 1] == '&')
                                          : std::isspace(static_cast<unsigned char>(t[at - 1])));
    if (!keyStart) continue;
    size_t p = at + 8;
    while (!uri && p < t.size() && std::isspace(static_cast<unsigned char>(t[p]))) ++p;
    if (p >= t.size() || t[p] != '=') continue;
    ++p;
    while (!uri && p < t.size() && std::isspace(static_cast<unsigned char>(t[p]))) ++p;
    keyFrom = at;
    from = p;
    if (uri) {
      to = t.find('&', p);
      if (to == std::string::npos) to = t.size();
    } else if (p < t.size() && t[p] == '\'') {
      // A quoted value: up to the closing quote, past backslash escapes.
      size_t q = p + 1;
      while (q < t.size() && t[q] != '\'') q += t[q] == '\\' ? 2 : 1;
      to = q < t.size() ? q + 1 : t.size();
    } else {
      to = p;
      while (to < t.size() && !std::isspace(static_cast<unsigned char>(t[to]))) ++to;
    }
    return true;
  }
  return false;
}

std::string KeywordValue(const std::string& raw) {
  if (raw.empty() || raw[0] != '\'') return raw;
  std::string out;
  for (size_t i = 1; i < raw.size() && raw[i] != '\''; ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
    out += raw[i];
  }
  return out;
}

}  // namespace

bool IsPostgresTarget(const std::string& target) {
  return IsUri(target) || StartsWith(target, "service=");
}

std::string ShownTarget(const std::string& target) {
  if (!IsPostgresTarget(target)) return target;
  const bool uri = IsUri(target);
  std::string t = target;
  size_t from, to, key;
  if (uri && UriPasswordSpan(t, from, to)) t.erase(from - 1, to - from + 1);
  size_t start = uri ? t.find('?') : 0;
  while (start != std::string::npos && SettingPasswordSpan(t, uri, start, from, to, key)) {
    t.replace(from, to - from, "***");
    start = from + 3;
  }
  return t;
}

std::string TargetPassword(const std::string& target) {
  if (!IsPostgresTarget(target)) return "";
  const bool uri = IsUri(target);
  size_t from, to, key;
  if (uri && UriPasswordSpan(target, from, to))
    return PercentDecoded(target.substr(from, to - from));
  const size_t start = uri ? target.find('?') : 0;
  if (start != std::string::npos && SettingPasswordSpan(target, uri, start, from, to, key)) {
    const std::string raw = target.substr(from, to - from);
    return uri ? PercentDecoded(raw) : KeywordValue(raw);
  }
  return "";
}

std::string CleanMessage(std::string message, const std::string& password) {
  for (char& c : message)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  while (!message.empty() && message.back() == ' ') message.pop_back();
  std::string single;
  for (char c : message)
    if (!(c == ' ' && !single.empty() && single.back() == ' ')) single += c;
  if (!password.empty()) {
    for (size_t at = single.find(password); at != std::string::npos;
         at = single.find(password, at + 3))
      single.replace(at, password.size(), "***");
  }
  return single;
}

}  // namespace dz::kex
