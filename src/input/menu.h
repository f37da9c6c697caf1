// Menus as tables of keys: each row is a key, the operation it runs and what
// the key leaves behind.  The loop that shows a menu's prompt, reads a key and
// runs its row is written once here for every menu.
#pragma once
#include <cstdint>
#include <span>

#include "program.h"

namespace dz {

struct MenuKey {
  uint8_t key;                 // upper case, as ReadKeyUpper stores it
  void (*action)(Program& p);  // null: the key only ends the menu
  const char* leaves;          // what the key leaves: the menu open, or how it ends it
};

// Runs the row of LastKey; a key without a row does nothing.
void RunMenuKey(Program& p, std::span<const MenuKey> keys);

// Shows the prompt, reads a key (upper-cased into LastKey and echoed) and runs
// its row, until LastKey is `closeKey` after the row has run: the closing key
// itself, or an operation that leaves it there (the read-out menu's dose reset
// leaves Q).
void RunMenu(Program& p, void (*prompt)(Program& p), std::span<const MenuKey> keys,
             uint8_t closeKey);

}  // namespace dz
