// The file systems reached over a network, on which SQLite's locks do not
// hold (two desks writing one archive there at once can damage it): NFS,
// SMB/CIFS, AFS and the like, and FUSE file systems of a network (sshfs,
// rclone, s3fs...).  Pure: the Linux part reads the values with statfs and
// from the mount table.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace dz {

// The name of the network file system with statfs's `magic` number and the
// mount table's type (`mountType`, "nfs4", "fuse.sshfs"; empty when not
// known), or empty for a file system of this machine's own.  A FUSE file
// system counts as a network's only when its type names one: most are
// local (ntfs-3g, encrypted folders).
std::string NetworkFileSystemName(uint64_t magic, std::string_view mountType);

}  // namespace dz
