#include "export/register/postgres/postgres_connection.h"

#include <cstdlib>
#include <cstring>

#include "export/register/postgres/postgres_target.h"

namespace dz::kex {

int64_t PgResult::Int(int row, int column) const {
  return std::strtoll(PQgetvalue(r_.get(), row, column), nullptr, 10);
}

double PgResult::Real(int row, int column) const {
  // The server writes a double in its shortest exact form; strtod reads it
  // back to the same value.
  return std::strtod(PQgetvalue(r_.get(), row, column), nullptr);
}

PgConnection::~PgConnection() {
  if (conn_) PQfinish(conn_);
}

bool PgConnection::Connect(const std::string& target, std::string& reason) {
  // libpq's own reading of the target, before libpq is given it: one it
  // cannot read, or would read with part of a password as a host or a
  // database, is refused in words that hold nothing of it.
  PgTargetParts parts;
  std::string problem;
  if (!ReadPgTarget(target, parts, problem)) {
    reason = "cannot connect: " + problem;
    return false;
  }
  secrets_ = parts.secrets;
  // The target is libpq's own; only what it leaves unset is filled in: the
  // program's name for the server's views, and a time-out so that an
  // unreachable server is told within seconds rather than the system's minutes.
  std::vector<const char*> keys, values;
  if (!std::getenv("PGCONNECT_TIMEOUT")) {
    keys.push_back("connect_timeout");
    values.push_back("10");
  }
  keys.push_back("dbname");
  values.push_back(target.c_str());
  keys.push_back("fallback_application_name");
  values.push_back("dozimetar-export");
  keys.push_back(nullptr);
  values.push_back(nullptr);
  conn_ = PQconnectdbParams(keys.data(), values.data(), 1);
  if (!conn_) {
    reason = "no memory for a connection";
    return false;
  }
  // The server's notices (a schema that exists already, a shutdown under
  // way) are no news for the operator; what fails is told by the failure.
  PQsetNoticeProcessor(
      conn_, [](void*, const char*) {}, nullptr);
  if (PQstatus(conn_) != CONNECTION_OK) {
    reason = "cannot connect: " + CleanMessage(PQerrorMessage(conn_), secrets_);
    return false;
  }
  // The register's texts are UTF-8 whatever the server's default.
  return Exec("SET client_encoding = 'UTF8'", reason);
}

bool PgConnection::Reconnect(std::string& reason) {
  if (!conn_) return false;
  PQreset(conn_);
  if (PQstatus(conn_) == CONNECTION_OK) return Exec("SET client_encoding = 'UTF8'", reason);
  // libpq's words name the host and port in its own form, or not at all
  // (a socket folder, a service); the operator is always told which server.
  reason =
      "cannot connect again to " + Server() + ": " + CleanMessage(PQerrorMessage(conn_), secrets_);
  return false;
}

std::string PgConnection::Server() const {
  if (!conn_) return "the server";
  const char* host = PQhost(conn_);
  const char* port = PQport(conn_);
  return std::string("the server ") + (host && *host ? host : "(default)") + " port " +
         (port && *port ? port : "(default)");
}

std::string PgConnection::Failure(const PGresult* r) {
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  sqlState_ = state ? state : "";
  if (PQstatus(conn_) != CONNECTION_OK)
    return "the connection to " + Server() +
           " was lost: " + CleanMessage(PQerrorMessage(conn_), secrets_);
  const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  std::string text = CleanMessage(primary ? primary : PQerrorMessage(conn_), secrets_);
  // A server going down ends its sessions with a message of its own (class
  // 57P, operator intervention), or libpq tells of the closed line in its own
  // words (no SQLSTATE) before it marks the connection lost: either way the
  // operator is told which server it was.
  if (sqlState_.empty() || sqlState_.rfind("57P", 0) == 0 || sqlState_.rfind("08", 0) == 0)
    return Server() + ": " + text;
  if (sqlState_ == "42501") text += " (role " + User() + " lacks that right)";
  return text;
}

bool PgConnection::Run(const char* sql, const std::vector<PgParam>& params, PgResult* result,
                       std::string& reason) {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const PgParam& p : params) values.push_back(p ? p->c_str() : nullptr);
  PGresult* r = PQexecParams(conn_, sql, static_cast<int>(values.size()), nullptr, values.data(),
                             nullptr, nullptr, 0);
  const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    reason = Failure(r);
    PQclear(r);
    return false;
  }
  if (result)
    *result = PgResult(r);
  else
    PQclear(r);
  return true;
}

bool PgConnection::Exec(const std::string& sql, std::string& reason) {
  // The last result of several statements tells whether all went through;
  // libpq stops at the first that fails.
  if (!PQsendQuery(conn_, sql.c_str())) {
    reason = Failure(nullptr);
    return false;
  }
  bool ok = true;
  while (PGresult* r = PQgetResult(conn_)) {
    const ExecStatusType status = PQresultStatus(r);
    if (ok && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      reason = Failure(r);
      ok = false;
    }
    PQclear(r);
  }
  if (ok && PQstatus(conn_) != CONNECTION_OK) {
    reason = Failure(nullptr);
    ok = false;
  }
  return ok;
}

bool PgConnection::Copy(const std::string& copySql, const std::string& rows, std::string& reason) {
  PGresult* r = PQexec(conn_, copySql.c_str());
  if (!r || PQresultStatus(r) != PGRES_COPY_IN) {
    reason = Failure(r);
    PQclear(r);
    return false;
  }
  PQclear(r);
  // In pieces, so that a large read-out does not ask libpq for one buffer of
  // its whole size.
  constexpr size_t kPiece = 1 << 18;
  bool sent = true;
  for (size_t at = 0; sent && at < rows.size(); at += kPiece) {
    const size_t n = rows.size() - at < kPiece ? rows.size() - at : kPiece;
    sent = PQputCopyData(conn_, rows.data() + at, static_cast<int>(n)) == 1;
  }
  if (PQputCopyEnd(conn_, sent ? nullptr : "the rows could not be sent") != 1) sent = false;
  bool ok = sent;
  while (PGresult* end = PQgetResult(conn_)) {
    if (ok && PQresultStatus(end) != PGRES_COMMAND_OK) {
      reason = Failure(end);
      ok = false;
    }
    PQclear(end);
  }
  if (!sent && reason.empty()) reason = Failure(nullptr);
  return ok;
}

PgBinaryRows::PgBinaryRows() {
  // The signature, no flags, no header extension.
  data_.assign("PGCOPY\n\xff\r\n\0", 11);
  Big(0, 4);
  Big(0, 4);
}

void PgBinaryRows::Float8(double v) {
  uint64_t bits;
  static_assert(sizeof bits == sizeof v);
  std::memcpy(&bits, &v, sizeof bits);
  Big(8, 4);
  Big(bits, 8);
}

void PgBinaryRows::Text(const std::string& v) {
  if (v.empty()) {
    Big(0xFFFFFFFFu, 4);
    return;
  }
  Big(static_cast<uint32_t>(v.size()), 4);
  data_ += v;
}

const std::string& PgBinaryRows::End() {
  Big(0xFFFF, 2);
  return data_;
}

}  // namespace dz::kex
