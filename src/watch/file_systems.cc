// The file systems where a watch sees only this machine's writes.
#include "watch/file_systems.h"

#include <sys/vfs.h>

#include <array>
#include <utility>

namespace ombrelta::watch {

std::optional<std::string_view> unseen_writes_file_system(long type) {
  // The magic numbers of linux/magic.h and of the file systems' sources.
  static constexpr std::array<std::pair<unsigned long, std::string_view>, 9> kTypes = {{
      {0x6969, "NFS"},
      {0x517b, "SMB"},
      {0xff534d42, "CIFS"},
      {0xfe534d42, "SMB2"},
      {0x65735546, "FUSE"},
      {0x01021997, "9p"},
      {0x00c36400, "Ceph"},
      {0x5346414f, "AFS"},
      {0x6b414653, "AFS"},
  }};
  const auto wanted = static_cast<unsigned long>(type) & 0xffffffffUL;
  for (const auto& [magic, name] : kTypes) {
    if (magic == wanted) return name;
  }
  return std::nullopt;
}

std::optional<std::string_view> unseen_writes_file_system_of(int dir) {
  struct statfs fs {};
  if (fstatfs(dir, &fs) != 0) return std::nullopt;
  return unseen_writes_file_system(static_cast<long>(fs.f_type));
}

}  // namespace ombrelta::watch
