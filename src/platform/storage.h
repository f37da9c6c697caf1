// Where a file lies: on a disk of this machine, or on a file system reached
// over the network (NFS, SMB/CIFS, a FUSE file system of a network; a
// Windows network drive or UNC path), where SQLite's locks do not hold.
// Implemented by each system's part.
#pragma once
#include <string>

namespace dz {

// What network file system `path` lies on ("NFS", "SMB/CIFS", "fuse.sshfs",
// "a network drive (Z:)"), or empty for this machine's own disks or when it
// cannot be told.  A path that does not exist yet is judged by the folder it
// would be made in.
std::string NetworkFileSystemOf(const std::string& path);

}  // namespace dz
