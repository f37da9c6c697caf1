/*
 * Chains the steps of a save with && so that the first failure skips the rest.
 */
#include "output/atomic_file.h"

namespace dz {

bool SaveFile(AtomicFileWriter& writer, const std::string& path, std::string_view bytes,
              FileFailure& failure) {
  const std::unique_ptr<AtomicFile> file = writer.Begin(path, failure);
  return file && file->Write(bytes, failure) && file->Commit(failure);
}

}  // namespace dz
