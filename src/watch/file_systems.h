#pragma once

#include <optional>
#include <string_view>

namespace ombrelta::watch {

// The name of a file system, by statfs()'s type, whose files other
// machines or processes can change without the kernel's inotify seeing it:
// NFS, SMB/CIFS, FUSE (sshfs, virtiofs ...), 9p, Ceph, AFS. None for a
// local file system.
std::optional<std::string_view> unseen_writes_file_system(long type);

// That of the file system holding the open folder `dir`; none when local
// or unknown.
std::optional<std::string_view> unseen_writes_file_system_of(int dir);

}  // namespace ombrelta::watch
