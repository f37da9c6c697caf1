// How one of the link's operations ended, as its callers tell it to the
// operator (or a script): the operations return it and print nothing.
#pragma once

namespace dz {

enum class LinkOutcome {
  Ok,        // the reply came whole and its sums agreed
  Aborted,   // a key ended a wait (or the download) before the reply was whole
  NoAnswer,  // the instrument did not answer, or did not accept the connect
  WrongSum,  // the reply came, its sum differs from the one computed here
  Rejected,  // a block write: the sums differed, so the block was refused
};

}  // namespace dz
