// The texts of the operator's keys and lines, as the operator sees them.
// Each byte counts: the recorded sessions compare them, blanks included.
// A new text of the input goes here, named for where it shows.
#pragma once

namespace dz::input_texts {

// A line that is no number: "  \"LINE\" nije broj".
inline constexpr char kQuoteOpen[] = "  \"";
inline constexpr char kIsNoNumber[] = "\" nije broj";

}  // namespace dz::input_texts
