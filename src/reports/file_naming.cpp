#include "reports/file_naming.h"

namespace dz {

std::string MakeFileName(const Program&,  const std::string&) { return {}; }  // TODO: not built yet

}  // namespace dz
