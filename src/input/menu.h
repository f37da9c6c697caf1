// Menus as tables of keys: each row is a key, the operation it runs and what
// happens next.  The loop that shows a menu's prompt, reads a key and runs its
// row is written once here for every menu.
#pragma once
#include <cstdint>
#include <span>
#include <variant>

#include "input/key_reader.h"
#include "program.h"

namespace dz {

// What happens after a row's operation.
enum class MenuNext {
  Stay,             // the menu stays open
  Leave,            // the menu closes
  LeaveAfterReset,  // closes when the operation (a dose reset) was made: it returns true
  // Closes when the operation ended on the menu's own closing key, typed at
  // its prompt or to close its screen (ESC that closes the palette test in the
  // service menu, Q that ends the backup menu behind the read-out menu's name
  // prompt): the operation returns the key that ended it.
  LeaveOnCloseKey,
};

using MenuAction =
    std::variant<std::monostate, void (*)(Program&), bool (*)(Program&), Key (*)(Program&)>;

struct MenuKey {
  uint8_t key;        // upper case, as ReadKey returns it; never an extended key
  MenuAction action;  // monostate: the key only does what `next` says
  MenuNext next;
};

// Runs the row of `key`; true when the menu closes.  A key without a row,
// and every extended key, does nothing.
bool RunMenuKey(Program& p, std::span<const MenuKey> keys, Key key, uint8_t closeKey);

// Shows the prompt, reads a key (echoed) and runs its row, until a row says
// the menu closes.
void RunMenu(Program& p, void (*prompt)(Program& p), std::span<const MenuKey> keys,
             uint8_t closeKey);

}  // namespace dz
