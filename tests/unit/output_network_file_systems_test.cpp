// The file systems reached over a network, by statfs's type and the mount
// table's, as a table: the network ones named, the local ones and FUSE file
// systems of this machine not.
#include <gtest/gtest.h>

#include "output/network_file_systems.h"

namespace dz {
namespace {

TEST(NetworkFileSystems, NamedByTheirTypeOrTheirMountTableEntry) {
  struct Case {
    uint64_t magic;
    const char* mountType;
    const char* name;
  } const cases[] = {
      {0x6969, "nfs4", "NFS"},
      {0x6969, "", "NFS"},
      {0xFF534D42, "cifs", "SMB/CIFS"},
      {0xFE534D42, "smb3", "SMB/CIFS"},
      {0x517B, "smbfs", "SMB/CIFS"},
      {0x01021997, "9p", "9P"},
      {0x65735546, "fuse.sshfs", "fuse.sshfs"},
      {0x65735546, "fuse.rclone", "fuse.rclone"},
      {0x65735546, "fuse.ntfs-3g", ""},  // a disk of this machine
      {0x65735546, "fuse.gocryptfs", ""},
      {0x65735546, "", ""},
      {0xEF53, "ext4", ""},
      {0x58465342, "xfs", ""},
      {0x01021994, "tmpfs", ""},
      {0x794C7630, "overlay", ""},
      {0x9123683E, "btrfs", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mountType);
    EXPECT_EQ(NetworkFileSystemName(c.magic, c.mountType), c.name);
  }
}

}  // namespace
}  // namespace dz
