// How full the instrument's event memory is, in the operator's words.  A
// full memory writes no more records while the total goes on counting, so
// the dose after its last record has no time of its own: the operator must
// know before the period is read out again.
#pragma once
#include <string>

namespace dz {

enum class MemoryFill {
  Room,        // below 90 % of the records the memory holds
  NearlyFull,  // within 10 % of full
  Full,        // every record slot taken
};

MemoryFill MemoryFillOf(int records);

// "memorija puna: 4064 od 4064 zapisa" or "memorija skoro puna: 3700 od
// 4064 zapisa (91 %)"; empty while there is room.
std::string MemoryFillText(int records);

// The line the screen shows under the summary: the text above with what it
// means for the dose, two blanks before it; empty while there is room.
std::string MemoryFillLine(int records);

}  // namespace dz
