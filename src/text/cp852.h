// The instrument's character set for text it stores (the user name): DOS code
// page 852, one byte a character.  Offers the conversions between those bytes
// and the UTF-8 of the terminal, and the writing of such bytes to a report.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace dz {

class TextChannel;

// UTF-8 text of instrument bytes for the screen.  Control bytes (below 0x20
// and 0x7F) become '?', so nothing the instrument holds can steer the terminal.
std::string Cp852ToScreen(std::string_view raw);

// Code page 852 bytes of typed UTF-8 text, one byte a character.  nullopt when
// a character has no byte in the code page, is a control character, or the
// text is no valid UTF-8; nothing is converted in part.
std::optional<std::string> Utf8ToCp852(std::string_view utf8);

// The bytes with each control byte (below 0x20, and 0x7F) as '?'; the code
// page's letters stay as they are.
std::string ControlBytesReplaced(std::string_view raw);

// Bytes that come from the instrument (the user name) on a report channel: on
// the screen they are shown as UTF-8 text with control bytes replaced.  Files
// and printers receive the code page's bytes: a report with each control byte
// as '?' (an ESC, BEL or NUL in a name must not steer a printer), a data file
// (`asStored`) exactly as the instrument holds them, as its format has them.
void WriteInstrumentText(TextChannel& out, std::string_view raw, bool asStored);

}  // namespace dz
