// One connection to a PostgreSQL server through libpq: statements with text
// parameters, COPY of prepared rows, and failures told in words that name the
// server (never the password of the connection string).
#pragma once
#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dz::kex {

// The rows a statement returned.
class PgResult {
 public:
  PgResult() = default;
  explicit PgResult(PGresult* r) : r_(r, PQclear) {}
  int Rows() const { return r_ ? PQntuples(r_.get()) : 0; }
  bool IsNull(int row, int column) const { return PQgetisnull(r_.get(), row, column) != 0; }
  std::string Text(int row, int column) const { return PQgetvalue(r_.get(), row, column); }
  int64_t Int(int row, int column) const;
  double Real(int row, int column) const;

 private:
  std::shared_ptr<PGresult> r_;
};

// A statement parameter: text as PostgreSQL reads it, or SQL NULL.
using PgParam = std::optional<std::string>;

class PgConnection {
 public:
  PgConnection() = default;
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;
  ~PgConnection();

  // Connects to `target` (a URI or keyword string, handed to libpq as it is,
  // so PGPASSFILE, ~/.pgpass, PGSERVICE, sslmode and the rest apply).  False
  // with the reason, which names the server.
  bool Connect(const std::string& target, std::string& reason);
  // A lost connection tried once more, as libpq opened it.
  bool Reconnect(std::string& reason);
  bool Lost() const { return !conn_ || PQstatus(conn_) != CONNECTION_OK; }

  // One statement with parameters $1, $2, ...; its rows into `result` when
  // given.  False with the reason; `SqlState()` then tells the kind.
  bool Run(const char* sql, const std::vector<PgParam>& params, PgResult* result,
           std::string& reason);
  // Statements without parameters, one or several.
  bool Exec(const std::string& sql, std::string& reason);
  // COPY ... FROM STDIN of `rows`, already in the format the statement names.
  bool Copy(const std::string& copySql, const std::string& rows, std::string& reason);

  // The SQLSTATE of the last failure ("" when it came from the connection).
  const std::string& SqlState() const { return sqlState_; }
  // "the server HOST port PORT" of this connection.
  std::string Server() const;
  std::string Database() const { return conn_ ? PQdb(conn_) : ""; }
  std::string User() const { return conn_ ? PQuser(conn_) : ""; }

 private:
  // The reason of a failed step: the server's message, or the lost connection.
  std::string Failure(const PGresult* r);

  PGconn* conn_ = nullptr;
  std::vector<std::string> secrets_;  // kept only to keep them out of messages
  std::string sqlState_;
};

// Rows in COPY's binary format: Begin once, then per row Row(fields) and
// each field, then End.  Integers and doubles go as the server keeps them,
// so it parses nothing.
class PgBinaryRows {
 public:
  PgBinaryRows();
  void Row(int16_t fields) {
    ++rows_;
    Big(static_cast<uint16_t>(fields), 2);
  }
  void Int4(int32_t v) {
    Big(4, 4);
    Big(static_cast<uint32_t>(v), 4);
  }
  void Int8(int64_t v) {
    Big(8, 4);
    Big(static_cast<uint64_t>(v), 8);
  }
  void Float8(double v);
  void Null() { Big(0xFFFFFFFFu, 4); }
  void Text(const std::string& v);  // empty: NULL
  // The trailer; the rows are then ready for PgConnection::Copy.
  const std::string& End();
  bool Empty() const { return rows_ == 0; }

 private:
  void Big(uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) data_ += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  std::string data_;
  int rows_ = 0;
};

}  // namespace dz::kex
