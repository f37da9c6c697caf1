// The texts the machine's services show the operator, the same on every
// system.  Each byte counts: the recorded sessions compare them, blanks
// included.  A new text of a platform service goes here, named for where it
// shows, so that Linux and Windows say it alike.
#pragma once

namespace dz::platform_texts {

// No window for the dose diagram: "  Nema prozora za grafiku (REASON); ...".
inline constexpr char kNoWindow[] = "  Nema prozora za grafiku (";
inline constexpr char kPictureToFile[] = "); slika se sprema u datoteku";

}  // namespace dz::platform_texts
