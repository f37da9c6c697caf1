"""A FUSE file system that shows a folder as it is, read-only, for the tests
of an archive on a network file system: mounted with `-o subtype=sshfs` it
is what statfs and the mount table say of an sshfs mount.

    fuse_passthrough.py ROOT MOUNTPOINT -f -o subtype=sshfs,fsname=NAME
"""
import os
import sys

import fuse

fuse.fuse_python_api = (0, 2)


class Passthrough(fuse.Fuse):
    def __init__(self, root, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.root = root

    def _path(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    def getattr(self, path):
        return os.lstat(self._path(path))

    def readdir(self, path, offset):
        for name in [".", ".."] + os.listdir(self._path(path)):
            yield fuse.Direntry(name)

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            return -30  # EROFS
        return 0

    def read(self, path, size, offset):
        with open(self._path(path), "rb") as f:
            f.seek(offset)
            return f.read(size)

    def statfs(self):
        return os.statvfs(self.root)


def main():
    server = Passthrough(sys.argv[1], version="1", usage="", dash_s_do="setsingle")
    server.parse(sys.argv[2:], errex=1)
    server.main()


if __name__ == "__main__":
    main()
