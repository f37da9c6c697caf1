// The dated file name shared by the data file, the report and the hex dump.
#pragma once
#include <cstdint>
#include <string>

#include "program.h"

namespace dz {

std::string MakeFileName(const Program& p, const std::string& extension);

}  // namespace dz
