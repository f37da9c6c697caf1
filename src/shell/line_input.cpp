#include "shell/line_input.h"

namespace dz {

std::string ReadLineText(Program&,  size_t) { return {}; }  // TODO: not built yet

std::optional<int32_t> ReadLineNumber(Program&) { return std::nullopt; }  // TODO: not built yet

std::optional<int32_t> ParseNumberLine(std::string_view,  bool*) { return std::nullopt; }  // TODO: not built yet

}  // namespace dz
