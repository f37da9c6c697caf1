// The people behind the register's doses, as rows of their own beside the
// read-outs (which are never changed): persons (an identifier of the
// office's own, a full name, an optional OIB), the wearer names each person
// owns for a span of time, and the corrections that give a stretch of dose
// to another wearer or person, each with who made it, when and why.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/readout/instant.h"

namespace dz::kex {

struct Person {
  std::string id;        // the office's staff or personal number, unique
  std::string fullName;  // NFC
  std::string oib;       // 11 digits, or empty
  Instant added = 0;
  std::string addedBy;
};

// `wearer` (NFC) stands for `person` from `from` to `to`, both included;
// either end may be open; on `dosimeter` only when one is given (two people
// of one name wear two dosimeters at once).
struct PersonName {
  std::string person;
  std::string wearer;
  std::optional<Instant> from, to;
  Instant added = 0;
  std::string addedBy;
  std::optional<int> dosimeter;
};

enum class CorrectionKind {
  ReadOut,  // the stretch a read-out closes
  Span,     // the dose of a dosimeter from `from` to `to`, both included
  Undo,     // the correction `undoes` counts for nothing
};

// The kind as the registers store it ("read-out", "span", "undo"), and back.
inline const char* CorrectionKindText(CorrectionKind k) {
  return k == CorrectionKind::ReadOut ? "read-out" : k == CorrectionKind::Span ? "span" : "undo";
}
inline CorrectionKind CorrectionKindOf(const std::string& text) {
  return text == "read-out" ? CorrectionKind::ReadOut
         : text == "span"   ? CorrectionKind::Span
                            : CorrectionKind::Undo;
}

struct Correction {
  int64_t number = 0;  // given by the register, from 1 in the order made
  CorrectionKind kind = CorrectionKind::ReadOut;
  int dosimeter = 0;
  std::string readOut;       // ReadOut: the content hash of the read-out
  Instant from = 0, to = 0;  // Span; ReadOut: the read-out's time, both
  std::string toWearer;      // the wearer it goes to (NFC), or
  std::string toPerson;      // the person it goes to
  int64_t undoes = 0;        // Undo
  std::string reason, madeBy;
  Instant madeAt = 0;
  // Made in another register and copied in: madeBy is its maker there (a
  // PostgreSQL register keeps it beside the role that copied it).
  bool copied = false;
};

struct Identities {
  std::vector<Person> persons;          // in the order added
  std::vector<PersonName> names;        // in the order added
  std::vector<Correction> corrections;  // by number
};

}  // namespace dz::kex
