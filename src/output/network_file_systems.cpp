#include "output/network_file_systems.h"

namespace dz {
namespace {

struct Magic {
  uint64_t magic;
  const char* name;
};

// statfs's f_type of the network file systems (linux/magic.h and the file
// systems' own headers).
constexpr Magic kNetworkMagics[] = {
    {0x6969, "NFS"},          {0x517B, "SMB/CIFS"}, {0xFF534D42, "SMB/CIFS"},
    {0xFE534D42, "SMB/CIFS"},  // SMB2 and later
    {0x5346414F, "AFS"},      {0x6B414653, "AFS"},  {0x73757245, "Coda"},
    {0x564C, "NCP"},          {0x00C36400, "Ceph"}, {0x01021997, "9P"},
    {0x0BD00BD0, "Lustre"},
};

// The mount table's types of the same, and of FUSE file systems that reach
// a network.
constexpr const char* kNetworkTypes[] = {
    "nfs",
    "nfs4",
    "cifs",
    "smb3",
    "smbfs",
    "afs",
    "coda",
    "ncpfs",
    "ceph",
    "9p",
    "lustre",
    "fuse.sshfs",
    "fuse.rclone",
    "fuse.s3fs",
    "fuse.gcsfuse",
    "fuse.goofys",
    "fuse.glusterfs",
    "fuse.ceph-fuse",
    "fuse.curlftpfs",
    "fuse.smbnetfs",
    "fuse.davfs",
    "fuse.gvfsd-fuse",
    "fuse.juicefs",
    "fuse.moosefs",
    "fuse.lizardfs",
    "fuse.afpfs",
    "fuse.onedriver",
    "davfs",
    "glusterfs",
};

constexpr uint64_t kFuseMagic = 0x65735546;

}  // namespace

std::string NetworkFileSystemName(uint64_t magic, std::string_view mountType) {
  for (const char* type : kNetworkTypes) {
    if (mountType == type) {
      for (const Magic& m : kNetworkMagics)
        if (m.magic == magic) return m.name;
      return std::string(mountType);
    }
  }
  if (magic == kFuseMagic) return {};
  for (const Magic& m : kNetworkMagics)
    if (m.magic == magic) return m.name;
  return {};
}

}  // namespace dz
