#include "input/menu.h"

#include "input/key_reader.h"

namespace dz {

void RunMenuKey(Program& p, std::span<const MenuKey> keys) {
  for (const MenuKey& row : keys) {
    if (row.key != p.shell.LastKey) continue;
    if (row.action) row.action(p);
    return;
  }
}

void RunMenu(Program& p, void (*prompt)(Program& p), std::span<const MenuKey> keys,
             uint8_t closeKey) {
  for (;;) {
    prompt(p);
    ReadKeyUpper(p);
    EchoKey(p);
    RunMenuKey(p, keys);
    if (p.shell.LastKey == closeKey) break;
  }
}

}  // namespace dz
