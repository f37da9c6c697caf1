// The simulated instrument's state file: its memories and identity in a small
// JSON document that people can read and tests can edit.
//
//   {"format": "dozimetar-sim state", "version": 1,
//    "saved_at": 1700000000,            wall clock, seconds since 1970 (optional)
//    "firmware": 126, "connect_reply": 97, "clock_afternoon": false,
//    "config": [8 rows of 16 bytes], "spare": [8 rows], "ram": [16 rows],
//    "events": [4064 records of 8 bytes]}
//
// Every row is a string of two-digit hex bytes separated by blanks
// ("F8 66 66 ..."); blanks are optional when reading.  Record i of "events" is
// the event memory at address 0x0100 + 8 * i.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "model/instrument_state.h"
#include "output/atomic_file.h"

namespace dz::sim {

std::string StateToJson(const InstrumentState& s, std::optional<int64_t> savedAt);
// Fills `out` from a document; on failure returns false with the reason in
// `error` and leaves `out` unchanged.
bool StateFromJson(const std::string& text, InstrumentState& out, std::optional<int64_t>& savedAt,
                   std::string& error);

// A state file is about 128 KB; anything much larger is no state file and is
// refused before it is read.
constexpr uintmax_t kMaxStateFileBytes = 4 * 1024 * 1024;
// The latest "saved_at" that is a time: 9999-12-31 23:59:59.
constexpr int64_t kLastSavedAt = 253402300799;

// Saves the file whole or not at all through `files`, so a failed save leaves
// the previous file as it was.  On failure returns false with the path, the
// system's reason and what stays in `error`.
bool SaveStateFile(AtomicFileWriter& files, const std::string& path, const InstrumentState& s,
                   std::optional<int64_t> savedAt, std::string& error);
// Reads the file; false with the reason when it cannot be read (a directory,
// no permission: the system's words), is larger than kMaxStateFileBytes or
// cannot be parsed, and `out` unchanged.
bool LoadStateFile(const std::string& path, InstrumentState& out, std::optional<int64_t>& savedAt,
                   std::string& error);

}  // namespace dz::sim
